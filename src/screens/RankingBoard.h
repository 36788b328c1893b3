#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/Handle.h"
#include "platform/net/RankingClient.h"

namespace miro {
class Button;
class Object;
class RectTransform;
class SettingsStore;
class Text;
}  // namespace miro

class RankingRow;

/// The ranking board (the game's leaderboard package): one call, SubmitAndShow, that shows the
/// board over the current screen and returns at once. In the default mode the player types a
/// name and sends the score; in the no-input mode the board is only viewed. The board is local
/// (an SQLite file in the data directory) unless the setting "ranking.serverUrl" names a ranking
/// server. Requests run on the ranking client's thread; their results come back through this
/// component's frame update. After a send that the board has taken, and only then, the sent
/// score is written under "HighScore" (never lowering it) and the settings are saved.
///
/// The overlay is the template "Ranking/RankingBoard", made on first use and kept for the whole
/// process (its panel is hidden when closed, so that a send still in flight is finished).
class RankingBoard final : public miro::Component {
 public:
  enum class Mode { Default, NoInput };

  static constexpr const char* TemplatePath = "Ranking/RankingBoard";
  static constexpr const char* ServerUrlKey = "ranking.serverUrl";
  static constexpr const char* NameKey = "ranking.name";
  static constexpr const char* HighScoreKey = "HighScore";
  static constexpr const char* BoardFile = "ranking.db";

  /// Shows the board for this score, board number and mode. Returns at once.
  static void SubmitAndShow(double score, int board, Mode mode);
  /// Headless runs set this: each frame waits for the answers to the requests sent before it,
  /// so that a scripted run gives the same events every time (a window's frames never wait).
  /// The wait ends early when giveUp says so (a stop signal), answers or not.
  static void SetWaitForAnswers(bool wait, std::function<bool()> giveUp = nullptr) {
    waitForAnswers = wait;
    waitGivesUp = std::move(giveUp);
  }
  /// The ranking server used when the setting "ranking.serverUrl" is not there (the web page
  /// passes its own address, so that the page served by a ranking server uses that board).
  static void SetDefaultServer(std::string url) { defaultServer = std::move(url); }
  /// The live board, or nullptr before the first SubmitAndShow.
  static RankingBoard* Find();
  /// The best score sent, as kept under "HighScore": a float, a whole number or a number in
  /// text; nullopt when there is none. Other text is refused (with a warning naming the key
  /// when `warn`) and counts as none.
  static std::optional<double> StoredHighScore(bool warn);

  void Describe(miro::FieldReader& f) override;

  /// What the overlay shows now.
  enum class View { Hidden, Loading, List, Empty, Offline, Error };
  View CurrentView() const { return view; }
  bool IsShown() const { return view != View::Hidden; }
  /// Closes the board as its close button does, with the button's click and sound (the Escape
  /// key); a send in flight is still finished.
  void PressClose();
  const std::string& TypedName() const { return typedName; }
  /// Requests sent and not yet come back.
  size_t Pending() const { return client ? client->Pending() : 0; }

 protected:
  void OnUpdate() override;

 private:
  struct Session {
    int64_t score = 0;
    int board = 0;
    Mode mode = Mode::Default;
    uint64_t ticket = 0;  // the request whose answer the overlay waits for
    bool sending = false;
    bool sent = false;
    bool lastWasSend = false;
    std::optional<miro::RankingSubmitReply> reply;
  };

  void open(double score, int board, Mode mode);
  void close();
  void load();
  void send();
  static std::string replayOfScore(double score);
  void retry();
  void ensureClient();
  void wire();
  void handle(miro::RankingResult& result);
  void showResult(const miro::RankingResult& result);
  void writeHighScore(int64_t score);
  void typeText();
  void scrollList();
  void setTextInput(bool wanted);
  void refresh();
  void buildRows(const miro::RankingResult& result);
  std::string modeName() const;
  miro::SettingsStore& settings() const;

  // Authored.
  miro::Handle<miro::Object> panel;
  miro::Handle<miro::Text> scoreCaption;
  miro::Handle<miro::Text> scoreText;
  miro::Handle<miro::Object> entryGroup;
  miro::Handle<miro::Button> nameField;
  miro::Handle<miro::Text> nameText;
  miro::Handle<miro::Text> nameHintText;
  miro::Handle<miro::Button> sendButton;
  miro::Handle<miro::Text> sendLabel;
  miro::Handle<miro::Text> ownRankText;
  miro::Handle<miro::Text> statusText;
  miro::Handle<miro::Text> titleText;  // "RANKING", or the day's heading for a day's board
  miro::Handle<miro::Button> retryButton;
  miro::Handle<miro::Button> closeButton;
  miro::Handle<miro::RectTransform> listViewport;
  miro::Handle<miro::RectTransform> listContent;
  miro::TemplateRef rowTemplate;
  float rowHeight = 64;

  static inline bool waitForAnswers = false;
  static inline std::function<bool()> waitGivesUp;
  static inline std::string defaultServer;

  // Live.
  std::unique_ptr<miro::RankingClient> client;
  bool online = false;
  miro::RankingPlayer player;  // id and secret for the online board; the name typed
  Session session;
  std::map<uint64_t, int64_t> sendsInFlight;  // ticket -> the score sent
  View view = View::Hidden;
  std::string typedName;
  std::string problem;  // why the name was not sent, shown under the field
  std::string failure;  // why the board could not be read
  std::optional<int> ownRank;
  bool wired = false;
  bool textInputOn = false;
  std::vector<miro::Handle<RankingRow>> rows;
  float scroll = 0;
  float contentHeight = 0;
  bool dragging = false;
  float dragStartY = 0;
  float dragStartScroll = 0;
  double caretClock = 0;
};
