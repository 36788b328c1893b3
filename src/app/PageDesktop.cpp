/*
 * Answers the page's questions where there is no page, with false, nothing or empty text.
 */
#include "app/Page.h"

bool RunsInPage() {
  return false;
}

std::optional<miro::SafeAreaInsets> PageSafeArea(miro::Vec2) {
  return std::nullopt;
}

void PageWantText(bool) {}

std::string PageTakeTyped() {
  return {};
}

bool PageWasHidden() {
  return false;
}

bool PageStillFetching(const std::filesystem::path&) {
  return false;
}
