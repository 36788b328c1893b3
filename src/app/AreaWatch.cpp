#include "app/AreaWatch.h"

#include <algorithm>

#include "platform/content/Template.h"
#include "platform/core/ContentError.h"
#include "platform/core/ContentJson.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/runtime/Runtime.h"
#include "player/Player.h"
#include "stage/AreaBehaviour.h"
#include "stage/AreaManager.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kLookEvery = std::chrono::milliseconds(250);

/// The area templates and the files each is made from: its own, its map (named in its JSON,
/// so that a broken map still finds its template), and the tilesets and templates the map uses
/// (when it loads).
std::vector<std::pair<std::string, std::vector<fs::path>>> Areas(miro::TemplateCache& t,
                                                                 const fs::path& assets) {
  std::vector<std::pair<std::string, std::vector<fs::path>>> areas;
  for (const std::string& path : t.TemplatePaths()) {
    const fs::path file = (assets / "templates" / (path + ".json")).lexically_normal();
    std::vector<fs::path> files{file};
    try {
      const auto text = miro::ReadContentFile(file);
      const nlohmann::json j = miro::ParseContentJson(text.value_or("{}"), file.string());
      if (!j.is_object() || !j.contains("map") || !j["map"].is_object() ||
          !j["map"].contains("file") || !j["map"]["file"].is_string()) {
        continue;
      }
      files.push_back((assets / "maps" / j["map"]["file"].get<std::string>()).lexically_normal());
      if (auto area = t.Load(path)) {
        for (const std::string& f : area->root.mapFiles)
          files.push_back(fs::path(f).lexically_normal());
      }
    } catch (const miro::ContentError&) {
      // Reported when the run loads it.
    }
    areas.emplace_back(path, std::move(files));
  }
  return areas;
}

/// The template of the area the character is in (its name is the template's name).
std::string AreaInPlay(miro::Runtime& rt,
                       const std::vector<std::pair<std::string, std::vector<fs::path>>>& areas) {
  float x = 0;
  if (Player* player = rt.FindComponent<Player>()) x = player->GetObject().Position().x;
  for (AreaBehaviour* a : rt.FindComponents<AreaBehaviour>()) {
    const float left = a->GetObject().Position().x;
    if (x < left || x >= left + a->SizeTilemap().x) continue;
    for (const auto& [path, files] : areas) {
      if (miro::TemplateRef(path, nullptr).Name() == a->GetObject().Name()) return path;
    }
  }
  return "";
}

}  // namespace

AreaWatch::AreaWatch(fs::path a, std::string chosen)
    : assets(std::move(a)), area(std::move(chosen)), seen(scan()) {}

void AreaWatch::Apply(miro::Runtime& rt) {
  if (area.empty()) return;
  AreaManager* areas = rt.FindComponent<AreaManager>();
  // Each run has a streamer of its own: a new one is a new run.
  if (!areas || appliedTo.Get() == areas) return;
  appliedTo = miro::Handle<AreaManager>(areas);
  std::shared_ptr<const miro::Template> t;
  try {
    t = rt.Templates().Load(area);
  } catch (const miro::ContentError& e) {
    rt.ReportContentError(e.what());
    return;
  }
  if (!t) {
    rt.ReportContentError(area + ": no such area template" + rt.Templates().TemplateHint(area));
    return;
  }
  // A short run-up: the area starts two units ahead of the character.
  float left = 0;
  if (Player* player = rt.FindComponent<Player>()) left = player->GetObject().Position().x + 2;
  areas->PlayNext(miro::TemplateRef(area, t), left);
}

std::map<fs::path, fs::file_time_type> AreaWatch::scan() const {
  std::map<fs::path, fs::file_time_type> files;
  for (const char* folder : {"maps", "templates", "data"}) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(assets / folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file(ec)) files[it->path().lexically_normal()] = it->last_write_time(ec);
    }
  }
  return files;
}

bool AreaWatch::Poll() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastLook < kLookEvery) return false;
  lastLook = now;
  auto files = scan();
  bool any = false;
  for (const auto& [file, time] : files) {
    auto it = seen.find(file);
    if (it != seen.end() && it->second == time) continue;
    if (std::find(changed.begin(), changed.end(), file) == changed.end()) changed.push_back(file);
    any = true;
  }
  seen = std::move(files);
  return any;
}

void AreaWatch::Restart(miro::Runtime& rt) {
  miro::TemplateCache& templates = rt.Templates();
  // The area in play is found among the templates as they were, before they are read again.
  const std::string inPlay = AreaInPlay(rt, Areas(templates, assets));
  templates.Clear();
  std::string chosen;
  for (const auto& [path, files] : Areas(templates, assets)) {
    for (const fs::path& file : changed) {
      if (std::find(files.begin(), files.end(), file) != files.end()) chosen = path;
    }
  }
  // A change to something else (an object's template, a stage table): the designer's own area,
  // or the one in play.
  const bool inARun = rt.FindComponent<AreaManager>() != nullptr;
  if (chosen.empty() && inARun) chosen = area.empty() ? inPlay : area;
  if (!chosen.empty()) area = chosen;
  std::string what;
  for (const fs::path& file : changed) {
    what += (what.empty() ? "" : ", ") + file.lexically_relative(assets).string();
  }
  changed.clear();
  miro::Log::Info("watch: " + what + " changed" +
                  (!area.empty() ? ": the run starts again on " + area : ""));
  rt.ClearContentFailure();
  appliedTo.Reset();
  rt.LoadScene(rt.SceneName());
  Apply(rt);
}
