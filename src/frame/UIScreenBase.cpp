/*
 * Default boot and exit routines that finish without waiting.
 */
#include "frame/UIScreenBase.h"

miro::Routine UIScreenBase::OnBoot() {
  co_return;
}
miro::Routine UIScreenBase::OnExit() {
  co_return;
}
