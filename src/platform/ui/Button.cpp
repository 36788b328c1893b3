/*
 * Runs a button's click handlers and works out, from its flags and the pointer, which tint and
 * picture it shows. No pressed state is kept here: IsPressed asks the current EventSystem each
 * time, so without one no button reads as pressed.
 */
#include "platform/ui/Button.h"

#include "platform/core/Fields.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"

namespace miro {

int ClickEvent::AddListener(Handler handler) {
  // Ids count up and are not reused when a listener goes, so removing with an old id cannot hit a
  // newer handler.
  const int id = nextId++;
  handlers.emplace_back(id, std::move(handler));
  return id;
}

void ClickEvent::RemoveListener(int id) {
  std::erase_if(handlers, [id](const auto& h) { return h.first == id; });
}

void ClickEvent::RemoveAllListeners() {
  handlers.clear();
}

void ClickEvent::Invoke() {
  // A copy: handlers may change the list (a craft button's set-up replaces its handler).
  const auto now = handlers;
  for (const auto& [_, handler] : now) {
    if (handler) handler();
  }
}

void Button::Describe(FieldReader& f) {
  f.Field("interactable", interactable);
  f.Field("normalColor", normalColor);
  f.Field("pressedColor", pressedColor);
  f.Field("disabledColor", disabledColor);
  f.Picture("pressedSprite", pressedSprite);
  f.Picture("disabledSprite", disabledSprite);
  f.Field("shortcuts", shortcuts);
}

bool Button::IsInteractable() const {
  const Object& o = GetObject();
  return interactable && Enabled() && o.ActiveInHierarchy() && !o.IsDestroying();
}

bool Button::IsPressed() const {
  const EventSystem* ui = EventSystem::Current();
  return ui && ui->Pressed() == this;
}

void Button::Click() {
  // The event system's hook runs before the handlers. IsInteractable is not asked here, so a
  // caller that cares must ask first.
  if (EventSystem* ui = EventSystem::Current(); ui && ui->onClick) ui->onClick(*this);
  onClick.Invoke();
}

Color Button::StateColor() const {
  if (!interactable) return disabledColor;
  return IsPressed() && Enabled() ? pressedColor : normalColor;
}

// Returns a reference to a member or to own itself, so own must outlive the result.
const std::string& Button::StateSprite(const std::string& own) const {
  if (!interactable && !disabledSprite.empty()) return disabledSprite;
  if (interactable && IsPressed() && !pressedSprite.empty()) return pressedSprite;
  return own;
}

}  // namespace miro
