#pragma once

#include <string>

#include "frame/UIScreenBase.h"
#include "platform/core/Handle.h"

namespace miro {
class Button;
}

/// Who made the game (authored in the template), a button that opens the maker's page in the
/// browser and one back to the title. The title music goes on playing.
class CreditUIScreen final : public UIScreenBase {
 public:
  /// The maker's account on the social-media service.
  static constexpr const char* TwitterUserName = "MiroRunGame";
  /// The settings store's key for the page's address, and the address without it.
  static constexpr const char* PageUrlKey = "credit.pageUrl";
  static std::string DefaultPageUrl() {
    return std::string("https://twitter.com/") + TwitterUserName;
  }
  /// The address the page button opens: the setting, or the default.
  static std::string PageUrl();

  void Describe(miro::FieldReader& f) override;
  miro::Routine OnBoot() override;

 protected:
  /// Escape with nothing open over the screen: back to the title, as the title button.
  void OnUpdate() override;

 private:
  miro::Handle<miro::Button> twitterButton;
  miro::Handle<miro::Button> titleButton;
};
