/*
 * Runs one overlay that shows a ranking list and, in the default mode, sends a score under a typed
 * name. SubmitAndShow finds or makes the overlay and opens it with a fresh session; load and send
 * hand a request to the client and note its ticket. OnUpdate takes the answers on a later frame
 * and passes them to handle, which does the bookkeeping for each one, and to showResult only when
 * the ticket is the one the open session waits for. What the player sees follows from the view,
 * the session and the typed name, and refresh redraws the labels and buttons from these. The
 * client has to exist before load or send runs, which open sees to.
 */
#include "screens/RankingBoard.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/GameEvents.h"
#include "platform/core/FloatChars.h"
#include "platform/core/Log.h"
#include "platform/core/Utf8.h"
#include "platform/net/HttpRankingStore.h"
#include "platform/net/LocalRankingStore.h"
#include "platform/net/RankingIdentity.h"
#include "platform/net/RankingName.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/Paths.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Text.h"
#include "replay/DailyRun.h"
#include "replay/RunReplays.h"
#include "screens/RankingRow.h"
#include "screens/ScreenSound.h"
#include "system/SaveFile.h"

using miro::RankingResult;

namespace {

/// Scores go to the board as whole numbers in its range.
int64_t BoardScore(double score) {
  if (!(score > 0)) return 0;  // also NaN
  // The limit is tested before the cast, because turning a double beyond the range of int64_t into
  // one is undefined; infinity ends here too. Below it the fraction is cut: 1234.9 becomes 1234.
  if (score >= static_cast<double>(miro::kRankingScoreMax)) return miro::kRankingScoreMax;
  return static_cast<int64_t>(std::floor(score));
}

/// Saves the settings; a failure is logged, the values stay in memory.
void SaveStore(miro::SettingsStore& store) {
  // The error goes no further than this, so a send goes on even when the name could not be written
  // to disk.
  try {
    store.Save();
  } catch (const std::exception& e) {
    miro::Log::Error(std::string("the settings could not be saved: ") + e.what());
  }
}

/// Typed text without control characters (a pasted line break, a tab).
std::string Printable(const std::string& text) {
  // The bytes are read as unsigned, so the parts of a multi-byte UTF-8 character (0x80 and up)
  // pass the test and stay together.
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
  }
  return out;
}

/// The typed name as the field shows it: a character that would show nothing or turn the text
/// around (a bidirectional override, a zero-width space, a control) is shown as U+FFFD.
std::string Shown(const std::string& typed) {
  std::string out;
  for (size_t at = 0; at < typed.size();) {
    // Steps over the continuation bytes (10xxxxxx), so that one whole character is judged at a
    // time; a stray byte still moves the loop on by at least one.
    size_t next = at + 1;
    while (next < typed.size() && (static_cast<unsigned char>(typed[next]) & 0xC0) == 0x80) ++next;
    const std::string one = typed.substr(at, next - at);
    // The character is checked behind an "a", as a part of a name and not as a whole one. Faults
    // other than the three below leave it as typed. Only the display changes: the typed name keeps
    // its bytes, and sending it is still refused.
    const names::NameFault fault = miro::CheckRankingName("a" + one).fault;
    const bool hidden = fault == names::NameFault::Invisible ||
                        fault == names::NameFault::Control || fault == names::NameFault::NotUtf8;
    out += hidden ? "\uFFFD" : one;
    at = next;
  }
  return out;
}

// Turns the code of a failed request into a line for the player. A wait of zero or less counts as
// not known and gives the wording without seconds; a code not listed here is shown as it is.
std::string FailureText(const std::string& code, int retryAfter) {
  if (code == "rate_limited") {
    return retryAfter > 0 ? fmt::format("Too many tries. Wait {0} s and try again.", retryAfter)
                          : "Too many tries. Wait a little and try again.";
  }
  if (code == "bad_name") return "The board does not take this name.";
  if (code == "read_only")
    return "The board on this device is read-only:\nit cannot keep the score.";
  if (code == "disk_full") return "The device is full:\nthe board cannot keep the score.";
  if (code == "damaged")
    return "The board on this device was damaged\nand could not be started again.";
  return "The ranking board could not answer (" + code + ").";
}

}  // namespace

RankingBoard* RankingBoard::Find() {
  miro::Runtime* rt = miro::Runtime::Current();
  if (!rt) return nullptr;
  return rt->FindComponent<RankingBoard>();
}

// The board number is checked before anything is made, so a wrong one leaves the screen and an
// open board untouched. A day's number such as 20240131 is let through by the date test, whatever
// the upper limit for plain boards is.
void RankingBoard::SubmitAndShow(double score, int board, Mode mode) {
  const bool daily = DailyRun::IsDate(static_cast<uint32_t>(board));
  if ((board < 0 || board > miro::kRankingBoardMax) && !daily) {
    miro::Log::Error(fmt::format(
        "ranking board {0} does not exist (boards are 0 to {1}, and a day's as yyyymmdd)", board,
        miro::kRankingBoardMax));
    return;
  }
  RankingBoard* overlay = Find();
  if (!overlay) {
    miro::Runtime& rt = *miro::Runtime::Current();
    auto made = rt.Templates().Find(TemplatePath);
    miro::Object* object = made ? rt.Instantiate(*made) : nullptr;
    overlay = object ? object->GetComponent<RankingBoard>() : nullptr;
    if (!overlay) {
      miro::Log::Error(std::string("the ranking board cannot be shown: no template ") +
                       TemplatePath + " with a RankingBoard");
      // An object made from a template without the component would otherwise stay in the scene,
      // and one more would be added by each further call.
      if (object) rt.Destroy(*object);
      return;
    }
    // Keeps the overlay through scene changes: the next call finds it again, and the answer to a
    // send still has a component to arrive at.
    rt.DontDestroyOnLoad(*object);
  }
  overlay->open(score, board, mode);
}

void RankingBoard::Describe(miro::FieldReader& f) {
  f.Field("panel", panel);
  f.Field("scoreCaption", scoreCaption);
  f.Field("scoreText", scoreText);
  f.Field("entryGroup", entryGroup);
  f.Field("nameField", nameField);
  f.Field("nameText", nameText);
  f.Field("nameHintText", nameHintText);
  f.Field("sendButton", sendButton);
  f.Field("sendLabel", sendLabel);
  f.Field("ownRankText", ownRankText);
  f.Field("statusText", statusText);
  f.Field("titleText", titleText);
  f.Field("retryButton", retryButton);
  f.Field("closeButton", closeButton);
  f.Field("listViewport", listViewport);
  f.Field("listContent", listContent);
  f.Field("rowTemplate", rowTemplate);
  // The lower limit is 1 because rows are placed at multiples of this height: at 0 they would all
  // lie on one another.
  f.Field("rowHeight", rowHeight, 1, miro::bounds::kCoordinate);
}

miro::SettingsStore& RankingBoard::settings() const {
  return miro::SettingsStore::Player();
}

// The name used in the ranking events. It reads the session, so open fills that in before it emits
// its first event.
std::string RankingBoard::modeName() const {
  return session.mode == Mode::Default ? "default" : "noInput";
}

// Chooses the store once, on the first open, and keeps it as long as the overlay lives; a server
// setting changed later has no effect on it. An empty or unreadable address gives the board on
// this device. The client is set last, so when something throws before that, the next open tries
// again.
void RankingBoard::ensureClient() {
  if (client) return;
  miro::SettingsStore& store = settings();
  const std::string url = store.GetString(ServerUrlKey, defaultServer);
  std::optional<miro::ServerAddress> address;
  if (!url.empty()) {
    address = miro::ParseServerAddress(url);
    if (!address) {
      miro::Log::Error(std::string(ServerUrlKey) + ": \"" + miro::Utf8Prefix(url, 200) +
                       "\" is not an http or https address; the board on this device is used");
    }
  }
  online = address.has_value();
  if (online) {
    std::string remark;
    // Without an id the client is still made; the failure is logged and the player's id and secret
    // stay as they were.
    try {
      const miro::RankingPlayer id =
          miro::LoadRankingIdentity(store, SaveSettings::EncryptKey(), &remark);
      player.playerId = id.playerId;
      player.secret = id.secret;
    } catch (const std::exception& e) {
      miro::Log::Error(std::string("no ranking id could be made: ") + e.what());
    }
    // A remark is also the sign that the settings have to be saved; without one nothing is
    // written.
    if (!remark.empty()) {
      miro::Log::Info(remark);
      SaveStore(store);
    }
    // The address is copied into the function, since the local variable is gone once this method
    // returns.
    client = std::make_unique<miro::RankingClient>(
        [a = *address] { return std::make_unique<miro::HttpRankingStore>(a); });
  } else {
    // The path is made here, on the frame's thread: the data directory is not the worker's to ask.
    const std::filesystem::path file = miro::DataDirectory::Get() / BoardFile;
    client = std::make_unique<miro::RankingClient>(
        [file] { return std::make_unique<miro::LocalRankingStore>(file); });
  }
}

void RankingBoard::wire() {
  // open comes here every time. Without this test a second opening would add the listeners again,
  // and one click would then run its action twice.
  if (wired) return;
  wired = true;
  // The board's buttons click like every other screen button.
  auto clicked = [](auto then) {
    return [then] {
      ScreenSound::PlayOneShot("SE_Transition");
      then();
    };
  };
  if (miro::Button* b = sendButton.Get()) b->onClick.AddListener(clicked([this] { send(); }));
  if (miro::Button* b = retryButton.Get()) b->onClick.AddListener(clicked([this] { retry(); }));
  if (miro::Button* b = closeButton.Get()) b->onClick.AddListener(clicked([this] { close(); }));
}

void RankingBoard::open(double score, int board, Mode mode) {
  try {
    ensureClient();
  } catch (const std::exception& e) {
    // Nothing of the overlay has been changed yet, so a failed opening leaves it as it was.
    miro::Log::Error(std::string("the ranking board cannot be opened: ") + e.what());
    return;
  }
  wire();
  // The new session has ticket 0, so an answer to a request of the session before is no longer
  // shown. A send from it keeps its entry in sendsInFlight and is still booked.
  session = Session{};
  session.score = BoardScore(score);
  session.board = board;
  session.mode = mode;
  const std::string remembered = settings().GetString(NameKey);
  // The remembered name goes through the same check as a typed one; if it does not pass, the field
  // starts empty.
  typedName = miro::CheckRankingName(remembered).name.value_or("");
  player.name = typedName;
  problem.clear();
  ownRank.reset();
  scroll = 0;
  if (miro::Text* title = titleText.Get()) {
    const bool daily = DailyRun::IsDate(static_cast<uint32_t>(board));
    title->SetText(daily ? DailyRun::Heading(static_cast<uint32_t>(board)) : "RANKING");
  }
  if (miro::Object* p = panel.Get()) p->SetActive(true);
  GameEvents::EmitRanking("open", modeName(), session.score, {{"board", board}});
  load();
}

// The click runs the close listener with its sound. If the button is missing or cannot be pressed,
// the board is closed directly, so the key works all the same.
void RankingBoard::PressClose() {
  miro::Button* b = closeButton.Get();
  if (b && b->IsInteractable()) {
    b->Click();
  } else {
    close();
  }
}

void RankingBoard::close() {
  if (!IsShown()) return;
  GameEvents::EmitRanking("close", modeName(), session.score);
  view = View::Hidden;
  session.ticket = 0;  // an answer still on its way is not shown; a send is still finished
  dragging = false;
  if (miro::Object* p = panel.Get()) p->SetActive(false);
  setTextInput(false);
}

void RankingBoard::load() {
  view = View::Loading;
  session.lastWasSend = false;
  // The new ticket takes the place of the one before, so of several requests only the latest fills
  // the list.
  session.ticket = client->Load(session.board, player);
  refresh();
}

void RankingBoard::send() {
  // The Return key and retry come here without the send button, so the conditions that turn the
  // button off are tested again. They also keep a score from being sent twice in one session.
  if (session.mode != Mode::Default || session.sending || session.sent || !IsShown()) return;
  const miro::RankingNameCheck check = miro::CheckRankingName(typedName);
  if (!check.name) {
    problem = check.problem;  // the real reason: empty, too long, an invisible character...
    refresh();
    return;
  }
  // The name the check gives back is the one used from here on, in the field, the settings and the
  // request, and it may differ from what was typed.
  typedName = *check.name;
  player.name = typedName;
  settings().SetString(NameKey, typedName);  // remembered for the next time
  SaveStore(settings());
  GameEvents::EmitRanking("send", modeName(), session.score, {{"name", typedName}});
  problem.clear();
  session.sending = true;
  session.lastWasSend = true;
  // This ticket replaces that of a load still on its way; the answer to a send brings the list as
  // well, so the view is filled by it.
  session.ticket = client->Send(session.board, player, session.score, replayOfScore(session.score));
  // The score is kept by ticket, because the session may be closed or replaced by another run's
  // before the answer comes.
  sendsInFlight[session.ticket] = session.score;
  refresh();
}

std::string RankingBoard::replayOfScore(double score) {
  // The run just played, when it is the one whose score this is: a board that re-plays runs
  // before it ranks them takes the score only with it.
  const RunReplays* replays = RunReplays::Current();
  const auto& run = replays ? replays->LastRecorded() : std::nullopt;
  // Gives an empty text unless there is a finished run with exactly this score. The session's
  // score is a whole number, so both sides are compared as doubles without a tolerance.
  if (!run || !run->finished || static_cast<double>(run->result.finishScore) != score) return {};
  return EncodeReplay(*run);
}

void RankingBoard::retry() {
  // Repeats what failed: a send that was not taken is sent again with the name as it is now. If
  // the score was taken and only the list could not be read, sent is true and just the list is
  // loaded.
  if (session.lastWasSend && !session.sent) {
    send();
  } else {
    load();
  }
}

void RankingBoard::OnUpdate() {
  // Answers are taken before the test for a shown board, so a send finishes while the overlay is
  // hidden. It also means that a send taken in this frame ends the typing in the same frame.
  if (client) {
    for (RankingResult& result : waitForAnswers ? client->WaitAll(waitGivesUp) : client->Poll())
      handle(result);
  }
  const bool typing =
      IsShown() && session.mode == Mode::Default && !session.sending && !session.sent;
  setTextInput(typing);
  if (!IsShown()) return;
  if (typing) typeText();
  scrollList();
  // The caret blinks on real time, so that it blinks also while the game's time stands.
  const double before = caretClock;
  caretClock += miro::Runtime::Current()->UnscaledDeltaTime();
  // Redraws only when the clock passes a half second: from 0.49 to 0.51 the doubled value goes
  // from 0 to 1, while from 0.51 to 0.60 it stays 1.
  if (typing && std::floor(before * 2) != std::floor(caretClock * 2)) refresh();
}

void RankingBoard::handle(RankingResult& result) {
  for (const std::string& notice : result.notices) miro::Log::Error(notice);
  const bool current = result.ticket == session.ticket && IsShown();
  // Scores are sent only in the default mode, so the answer to a send can be named without the
  // session it came from.
  const std::string mode = current ? modeName() : "default";
  if (result.kind == RankingResult::Kind::Send) {
    auto it = sendsInFlight.find(result.ticket);
    const int64_t score = it != sendsInFlight.end() ? it->second : 0;
    if (it != sendsInFlight.end()) sendsInFlight.erase(it);
    // Whether the score was taken and whether the list could be read are two separate outcomes. A
    // taken score is written as the best one even when the list failed or the board is closed.
    if (result.submitted) {
      writeHighScore(score);
      GameEvents::EmitRanking("sent", mode, score,
                              {{"rank", result.submitted->rank}, {"best", result.submitted->best}});
    } else {
      miro::Log::Warning("the score was not sent: " + result.message);
      GameEvents::EmitRanking("failed", mode, score,
                              {{"request", "send"}, {"reason", result.code}});
    }
    if (result.submitted && result.status != RankingResult::Status::Ok) {
      miro::Log::Warning("the score was sent, the board could not be read: " + result.message);
    }
  } else if (result.status != RankingResult::Status::Ok) {
    miro::Log::Warning("the ranking board could not be read: " + result.message);
    GameEvents::EmitRanking("failed", mode, session.score,
                            {{"request", "load"}, {"reason", result.code}});
  }
  // Comes last, since showResult clears the ticket that decided whether this answer is the current
  // one.
  if (current) showResult(result);
}

std::optional<double> RankingBoard::StoredHighScore(bool warn) {
  const miro::SettingsStore& store = miro::SettingsStore::Player();
  if (!store.HasKey(HighScoreKey)) return std::nullopt;
  // Written as a float; a file edited by hand or by an older build may hold a whole number or
  // a number in text, which count the same.
  const float f = store.GetFloat(HighScoreKey, std::numeric_limits<float>::quiet_NaN());
  // NaN is the mark for "no float stored here", and the other forms are tried next. An infinite
  // value counts as no score.
  if (!std::isnan(f)) return std::isfinite(f) ? std::optional<double>(f) : std::nullopt;
  // A text of one zero character marks "not a text", so that a stored empty text can be told from
  // it; that one is then refused as not a number.
  const std::string none(1, '\0');
  const std::string text = store.GetString(HighScoreKey, none);
  if (text == none) return store.GetInt(HighScoreKey);
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = miro::FloatFromChars(text.data(), end, value);
  // The whole text has to be used up: "1200" counts as 1200, "1200x" is refused.
  if (error == std::errc() && at == end && std::isfinite(value)) return value;
  if (warn) {
    miro::Log::Warning(std::string(HighScoreKey) + " holds the text \"" +
                       miro::Utf8Prefix(text, 40) +
                       "\", which is not a number: it is replaced by the next score sent");
  }
  return std::nullopt;
}

void RankingBoard::writeHighScore(int64_t score) {
  miro::SettingsStore& store = settings();
  const float sent = static_cast<float>(score);
  // The best score never goes down: a lower run sent from the result screen leaves it.
  const std::optional<double> best = StoredHighScore(true);
  // The score is turned into a float before it is compared, the form it is stored in. Floats hold
  // whole numbers exactly up to 16777216; 16777217 is kept as 16777216. With 500 stored, a sent
  // 300 changes nothing.
  if (!best || *best < sent) store.SetFloat(HighScoreKey, sent);
  SaveStore(store);
}

void RankingBoard::showResult(const RankingResult& result) {
  // The answer has arrived; with ticket 0 the overlay waits for nothing until the next load or
  // send.
  session.ticket = 0;
  if (result.kind == RankingResult::Kind::Send) {
    session.sending = false;
    if (result.submitted) {
      session.sent = true;
      session.reply = result.submitted;
    } else {
      problem = result.status == RankingResult::Status::Offline
                    ? "Not sent: the board cannot be reached."
                    : "Not sent. " + FailureText(result.code, result.retryAfterSeconds);
    }
  }
  if (result.status == RankingResult::Status::Ok) {
    // Set before the rows are built, because buildRows marks and centres the player's line by it.
    ownRank = result.ownRank;
    buildRows(result);
    view = result.top.empty() ? View::Empty : View::List;
  } else {
    view = result.status == RankingResult::Status::Offline ? View::Offline : View::Error;
    failure = FailureText(result.code, result.retryAfterSeconds);
  }
  refresh();
}

// Joins the top entries and those around the player into one list, then fills the rows, reusing
// those made for earlier lists. With the top ending at rank 10 and ranks 9 to 13 around the
// player, 9 and 10 are skipped and 11 follows directly; with 48 to 52, one gap line comes before
// 48.
void RankingBoard::buildRows(const RankingResult& result) {
  miro::RectTransform* content = listContent.Get();
  if (!content || !rowTemplate) return;
  struct Line {
    const miro::RankingEntry* entry;  // nullptr for the gap
  };
  std::vector<Line> lines;
  for (const auto& e : result.top) lines.push_back({&e});
  const int lastTop = result.top.empty() ? 0 : result.top.back().rank;
  bool gap = false;
  for (const auto& e : result.around) {
    // Already listed among the top entries. This relies on the last top entry having the highest
    // rank there.
    if (e.rank <= lastTop) continue;
    if (!gap && e.rank > lastTop + 1) lines.push_back({nullptr});
    gap = true;
    lines.push_back({&e});
  }
  miro::Runtime& rt = *miro::Runtime::Current();
  int ownIndex = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i >= rows.size()) {
      miro::Object* made = rt.Instantiate(*rowTemplate.Get(), &content->GetObject());
      RankingRow* row = made ? made->GetComponent<RankingRow>() : nullptr;
      if (!row) return;
      rows.push_back(miro::HandleTo(row));
    }
    RankingRow* row = rows[i].Get();
    if (!row) continue;
    row->GetObject().SetActive(true);
    if (auto* rect = row->GetObject().GetComponent<miro::RectTransform>()) {
      rect->anchoredPosition = {0, -static_cast<float>(i) * rowHeight};
    }
    if (!lines[i].entry) {
      row->ShowGap();
      continue;
    }
    const miro::RankingEntry& e = *lines[i].entry;
    RankingRow::Mark mark = RankingRow::Mark::None;
    if (ownRank && e.rank == *ownRank) {
      mark = RankingRow::Mark::Own;
      ownIndex = static_cast<int>(i);
    } else if (ownRank && std::abs(e.rank - *ownRank) <= 2) {
      mark = RankingRow::Mark::Near;
    }
    row->Show(e, mark, static_cast<int>(i));
  }
  // Rows left from a longer list are hidden and kept for the next one.
  for (size_t i = lines.size(); i < rows.size(); ++i) {
    if (RankingRow* row = rows[i].Get()) row->GetObject().SetActive(false);
  }
  contentHeight = static_cast<float>(lines.size()) * rowHeight;
  content->sizeDelta.y = contentHeight;
  // The player's own line in the middle of the view, when there is one.
  const float viewHeight = listViewport ? listViewport->Size().y : 0;
  // With rows of 64, a view of 320 and the own line at index 10 this is 640 - 128 = 512. At index
  // 1 it would be -64, which the clamp brings to 0; a list shorter than the view stays at 0 as
  // well.
  scroll =
      ownIndex >= 0 ? static_cast<float>(ownIndex) * rowHeight - (viewHeight - rowHeight) / 2 : 0;
  scroll = std::clamp(scroll, 0.0f, std::max(0.0f, contentHeight - viewHeight));
  content->anchoredPosition.y = scroll;
}

void RankingBoard::scrollList() {
  miro::RectTransform* viewport = listViewport.Get();
  miro::RectTransform* content = listContent.Get();
  if (!viewport || !content || view != View::List) return;
  const miro::Input& input = miro::Runtime::Current()->GetInput();
  const miro::Canvas* canvas = viewport->GetCanvas();
  const float scale = canvas ? canvas->ScaleFactor(miro::Screen::Size()) : 1;
  const miro::Vec2 at = input.PointerPosition();
  const miro::Rect r = viewport->ScreenRect();
  // A drag has to begin inside the list, but goes on when the pointer leaves it.
  if (input.PointerDown() && at.x >= r.x && at.x <= r.x + r.width && at.y >= r.y &&
      at.y <= r.y + r.height) {
    dragging = true;
    dragStartY = at.y;
    dragStartScroll = scroll;
  }
  const float limit = std::max(0.0f, contentHeight - viewport->Size().y);
  float wanted = scroll;
  if (dragging) {
    // A finger moving up moves the list up with it.
    wanted = dragStartScroll - (at.y - dragStartY) / std::max(scale, 0.001f);
    // Tested after the position is used, so the movement of the frame in which the finger lifts
    // still counts.
    if (!input.PointerHeld()) dragging = false;
  }
  if (input.KeyDown("Down")) wanted += rowHeight;
  if (input.KeyDown("Up")) wanted -= rowHeight;
  scroll = std::clamp(wanted, 0.0f, limit);
  content->anchoredPosition.y = scroll;
}

// Works on a copy, with Backspace before new text, and redraws only if the name has changed. A
// change also clears the last reason for not sending, which belonged to the old name.
void RankingBoard::typeText() {
  miro::Input& input = miro::Runtime::Current()->GetInput();
  std::string name = typedName;
  if (input.KeyDown("Backspace")) name = miro::DropLastCodePoint(name);
  if (!input.Text().empty()) {
    name += Printable(input.Text());
    // Past the longest name the rest of what was typed is dropped. The length is the name's as
    // the rule counts it (composed: "e" and a combining accent are one character).
    while (miro::CheckRankingName(name).fault == names::NameFault::TooLong)
      name = miro::DropLastCodePoint(name);
  }
  if (name != typedName) {
    typedName = name;
    problem.clear();
    refresh();
  }
  // Comes after the text is taken over, so characters typed in the same frame as Return are part
  // of the name sent.
  if (input.KeyDown("Return")) send();
}

void RankingBoard::setTextInput(bool wanted) {
  // The platform is told only when the wish changes, as this is called every frame.
  if (wanted == textInputOn) return;
  textInputOn = wanted;
  miro::Runtime::Current()->GetInput().SetTextInputWanted(wanted);
}

void RankingBoard::refresh() {
  const bool input = session.mode == Mode::Default;
  auto set = [](miro::Handle<miro::Text>& label, const std::string& text) {
    if (miro::Text* t = label.Get()) t->SetText(text);
  };
  auto show = [](miro::Object* object, bool shown) {
    if (object && object->ActiveSelf() != shown) object->SetActive(shown);
  };
  set(scoreCaption, input ? "YOUR SCORE" : "YOUR BEST");
  if (input) {
    set(scoreText, fmt::format("{0}", session.score));
  } else {
    const std::optional<double> best = StoredHighScore(false);
    set(scoreText, best ? fmt::format("{0}", BoardScore(*best)) : "-");
  }
  show(entryGroup.Get(), input);
  if (input) {
    // The caret shows in the first half of each second: at 3.2 it is there, at 3.7 a space stands
    // in its place.
    const bool caret = textInputOn && std::fmod(caretClock, 1.0) < 0.5;
    // Text still being composed in an input method is shown behind the name, but is not part of it
    // until it arrives as typed text.
    const std::string& composing = miro::Runtime::Current()->GetInput().Composition();
    set(nameText, Shown(typedName) + composing + (caret ? "|" : (textInputOn ? " " : "")));
    std::string hint = "Your name: 1 to 16 characters";
    // A name that cannot be sent says why as it is typed (its send button is off).
    if (const miro::RankingNameCheck check = miro::CheckRankingName(typedName);
        !typedName.empty() && !check.name)
      hint = check.problem;
    // From here on a later line overrides an earlier one: the reason a send failed stands over the
    // typing hint, a send under way over that, and the success over all.
    if (!problem.empty()) hint = problem;
    if (session.sending) hint = "Sending...";
    if (session.sent && session.reply)
      hint = fmt::format("Sent! You are number {0}.", session.reply->rank);
    set(nameHintText, hint);
    if (miro::Button* b = sendButton.Get()) {
      b->interactable =
          !session.sending && !session.sent && miro::CheckRankingName(typedName).name.has_value();
    }
    set(sendLabel, session.sent ? "SENT" : session.sending ? "SENDING" : "SEND");
  }
  std::string own;
  // A reply from this session comes first. Before a send the default mode shows nothing here, and
  // the view-only mode waits for the load before it says that there is no rank.
  if (session.sent && session.reply) {
    own = fmt::format("Rank {0} - best {1}", session.reply->rank, session.reply->best);
  } else if (ownRank && !input) {
    own = fmt::format("Your rank: {0}", *ownRank);
  } else if (!input && view != View::Loading) {
    own = "Send a score after a run\nto join the board.";
  }
  set(ownRankText, own);
  std::string status;
  switch (view) {
    case View::Loading:
      status = "Loading...";
      break;
    case View::Empty:
      status = "No scores yet.\nBe the first!";
      break;
    case View::Offline:
      status = "Offline.\nThe ranking board cannot be reached.";
      break;
    case View::Error:
      status = failure;
      break;
    case View::List:
    case View::Hidden:
      break;
  }
  set(statusText, status);
  if (miro::Text* t = statusText.Get()) show(&t->GetObject(), !status.empty());
  if (miro::Button* b = retryButton.Get())
    show(&b->GetObject(), view == View::Offline || view == View::Error);
  // The list is hidden in all other views, so rows of an earlier answer do not show behind a
  // message.
  if (miro::RectTransform* c = listContent.Get()) show(&c->GetObject(), view == View::List);
}
