#include "app/ContentCheck.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>

#include "app/AreaReach.h"
#include "frame/GameComponents.h"
#include "platform/content/Template.h"
#include "platform/content/TiledBuild.h"
#include "platform/content/TiledMap.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ContentError.h"
#include "platform/core/ContentJson.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/runtime/Runtime.h"
#include "player/CharacterViewData.h"
#include "player/PlayerController.h"
#include "player/Spring.h"
#include "stage/AreaMover.h"

namespace {

namespace fs = std::filesystem;

/// What the check found: each message once, errors and warnings apart.
struct Findings {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;

  void Error(const std::string& message) {
    if (std::find(errors.begin(), errors.end(), message) == errors.end()) errors.push_back(message);
  }
  void Warning(const std::string& message) {
    if (std::find(warnings.begin(), warnings.end(), message) == warnings.end()) {
      warnings.push_back(message);
    }
  }
  /// An error whose message holds another one (a template that is bad because a template it
  /// uses is) says nothing more than the one it holds: only the innermost is kept.
  void KeepInnermost() {
    std::vector<std::string> kept;
    for (const std::string& e : errors) {
      const bool holdsAnother =
          std::any_of(errors.begin(), errors.end(), [&](const std::string& o) {
            return &o != &e && o.size() < e.size() && e.find(o) != std::string::npos;
          });
      if (!holdsAnother) kept.push_back(e);
    }
    errors = std::move(kept);
  }
};

/// The files under a folder with one of the extensions, sorted.
std::vector<fs::path> FilesUnder(const fs::path& folder,
                                 std::initializer_list<const char*> extensions) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string ext = it->path().extension().string();
    if (std::any_of(extensions.begin(), extensions.end(),
                    [&](const char* e) { return ext == e; })) {
      files.push_back(it->path().lexically_normal());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string WithoutExtension(const fs::path& file, const fs::path& folder) {
  fs::path relative = file.lexically_relative(folder);
  relative.replace_extension();
  return relative.generic_string();
}

/// What the template files say, read as plain JSON so that one broken template hides nothing
/// else: the components by type (with their file) and the maps they name.
struct RawContent {
  struct Component {
    std::string file;
    nlohmann::json fields;
    std::vector<std::string> siblings;  // the types of the components beside it
  };
  std::vector<Component> components;
  std::set<fs::path> maps;
  std::set<std::string> strings;  // every string value: data assets are named by them

  void Walk(const nlohmann::json& j, const std::string& file, const fs::path& mapRoot) {
    if (j.is_string()) strings.insert(j.get<std::string>());
    if (j.is_array()) {
      for (const auto& v : j) Walk(v, file, mapRoot);
    }
    if (!j.is_object()) return;
    if (auto map = j.find("map");
        map != j.end() && map->is_object() && map->contains("file") && (*map)["file"].is_string()) {
      maps.insert((mapRoot / (*map)["file"].get<std::string>()).lexically_normal());
    }
    if (auto list = j.find("components"); list != j.end() && list->is_array()) {
      std::vector<std::string> types;
      for (const auto& c : *list) {
        if (c.is_object() && c.contains("type") && c["type"].is_string())
          types.push_back(c["type"]);
      }
      for (const auto& c : *list) {
        if (c.is_object() && c.contains("type") && c["type"].is_string()) {
          components.push_back({file, c, types});
        }
      }
    }
    for (const auto& [key, v] : j.items()) Walk(v, file, mapRoot);
  }
};

RawContent ReadRaw(const fs::path& assets) {
  RawContent raw;
  for (const char* folder : {"templates", "scenes", "data"}) {
    for (const fs::path& file : FilesUnder(assets / folder, {".json"})) {
      try {
        const auto text = miro::ReadContentFile(file);
        raw.Walk(miro::ParseContentJson(text.value_or(""), file.string()), file.string(),
                 assets / "maps");
      } catch (const miro::ContentError&) {
        // Reported where the file is loaded.
      }
    }
  }
  return raw;
}

/// The runner's jumps from the game's own content: the player controller's push and gravity,
/// the basic form's jump count, push factor and stage speed, its collider's width, the body's
/// mass. Empty (with an error) when they cannot be found.
std::optional<JumpNumbers> RunnerNumbers(miro::TemplateCache& templates, const RawContent& raw,
                                         Findings& found) {
  float mass = 1;
  for (const RawContent::Component& c : raw.components) {
    const bool player =
        std::find(c.siblings.begin(), c.siblings.end(), "Player") != c.siblings.end();
    if (c.fields["type"] == "RigidBody" && player) mass = c.fields.value("mass", 1.0f);
  }
  for (const RawContent::Component& c : raw.components) {
    if (c.fields["type"] != "PlayerController") continue;
    auto probe = miro::ComponentRegistry::Global().Create("PlayerController");
    std::vector<miro::PendingReference> refs;
    try {
      miro::FieldReader reader(c.fields, miro::FieldContext{c.file, "", &templates, &refs});
      probe->Describe(reader);
    } catch (const miro::ContentError& e) {
      found.Error(e.what());
      continue;
    }
    const auto& controller = static_cast<const PlayerController&>(*probe);
    const CharacterViewData* view = controller.DefaultViewData();
    const CraftParamData* param = view ? view->paramData.Get() : nullptr;
    if (!param) continue;
    JumpNumbers n;
    n.jumpPower = controller.JumpPower() * param->jumpPowerMagnification;
    n.gravityScale = controller.GravityScale();
    n.stageSpeed = param->stageSpeed;
    n.jumpCount = param->jumpNum;
    n.mass = mass;
    if (const miro::Template* collider = view->mainColliderPrefab.Get()) {
      for (const miro::ComponentDef& box : collider->root.components) {
        if (box.type != "BoxCollider") continue;
        const auto size = box.fields.value("size", nlohmann::json::array({0, 0}));
        if (size.is_array() && !size.empty() && size[0].is_number()) n.width = size[0].get<float>();
      }
    }
    return n;
  }
  found.Error(
      "no template has a PlayerController with a basic form (defaultViewData with its "
      "parameters): the areas' crossings cannot be checked");
  return std::nullopt;
}

/// Each object of a map on its own, so that every bad one is named, not only the first; the
/// objects that read well.
std::vector<std::shared_ptr<const miro::Template>> CheckMapObjects(miro::TemplateCache& templates,
                                                                   const miro::TiledMap& map,
                                                                   const fs::path& pictures,
                                                                   Findings& found) {
  std::vector<std::shared_ptr<const miro::Template>> objects;
  for (const miro::MapChild& kid : miro::MapToObjects(map, {0, 0}, pictures)) {
    try {
      objects.push_back(templates.Parse("", map.file, kid.object.dump()));
    } catch (const miro::ContentError& e) {
      if (e.File() != map.file) {
        found.Error(e.what());
        continue;
      }
      found.Error(map.file + ": " +
                  miro::TiledFieldLabel(kid.label, e.Field().empty() ? "" : "." + e.Field()) +
                  ": " + e.Problem());
    }
  }
  return objects;
}

/// The component of a type that an object made from the definition carries, its fields read as
/// the game reads them when it builds the object: the template's, then the instance's
/// overrides. Null when it carries none.
template <typename T>
std::unique_ptr<T> BuiltComponent(const miro::ObjectDef& def, miro::TemplateCache& templates,
                                  const std::string& type) {
  std::unique_ptr<T> made;
  if (def.nested) made = BuiltComponent<T>(def.nested->root, templates, type);
  auto read = [&](const miro::ComponentDef& c) {
    std::vector<miro::PendingReference> refs;  // references are not followed here
    miro::FieldReader reader(c.fields, miro::FieldContext{"", "", &templates, &refs});
    made->Describe(reader);
  };
  for (const miro::ComponentDef& c : def.components) {
    if (made || c.type != type) continue;
    made.reset(static_cast<T*>(miro::ComponentRegistry::Global().Create(type).release()));
    if (made) read(c);
  }
  for (const miro::ComponentDef& c : def.overrides) {
    if (made && c.type == type) read(c);
  }
  return made;
}

std::string BuiltTag(const miro::ObjectDef& def) {
  if (def.tag) return *def.tag;
  return def.nested ? BuiltTag(def.nested->root) : "";
}

/// What carries or throws the runner in a map, from its objects as the game builds them: a
/// floor with a PathMover (a moving platform: the top of its box collider and its travel) or
/// a Spring (its top, and a throw of its push followed by its jumps, from the runner's numbers).
/// Throws of the same numbers are worked out once.
std::vector<AreaRide> RidesOf(
    const std::vector<std::shared_ptr<const miro::Template>>& objects,
    miro::TemplateCache& templates, const JumpNumbers& runner,
    std::map<std::pair<float, int>, std::shared_ptr<const JumpReach>>& throws) {
  std::vector<AreaRide> rides;
  for (const auto& object : objects) {
    const miro::ObjectDef& def = object->root;
    if (BuiltTag(def) != "Floor") continue;
    try {
      const auto box = BuiltComponent<miro::BoxCollider>(def, templates, "BoxCollider");
      const auto path = BuiltComponent<PathMover>(def, templates, "PathMover");
      const auto spring = BuiltComponent<Spring>(def, templates, "Spring");
      if (!box || box->isTrigger || (!path && !spring)) continue;
      const miro::Vec3 at = def.position.value_or(miro::Vec3{});
      AreaRide ride;
      ride.x0 = at.x + box->offset.x - box->size.x / 2;
      ride.x1 = at.x + box->offset.x + box->size.x / 2;
      ride.height = at.y + box->offset.y + box->size.y / 2;
      if (path) ride.travelX = path->travelX, ride.travelY = path->travelY;
      if (spring) {
        std::shared_ptr<const JumpReach>& reach = throws[{spring->pushPower, spring->jumpsAfter}];
        if (!reach) {
          JumpNumbers thrown = runner;
          thrown.throwPower = spring->pushPower;
          thrown.jumpCount = spring->jumpsAfter + 1;
          reach = std::make_shared<const JumpReach>(thrown);
        }
        ride.throws = reach;
      }
      rides.push_back(std::move(ride));
    } catch (const miro::ContentError&) {
      // A bad field is reported with the object.
    }
  }
  return rides;
}

/// A data asset's JSON, or null when it cannot be read (reported where it is loaded).
nlohmann::json DataJson(const fs::path& dataRoot, const std::string& path) {
  try {
    const auto text = miro::ReadContentFile(dataRoot / (path + ".json"));
    return text ? miro::ParseContentJson(*text, path) : nlohmann::json();
  } catch (const miro::ContentError&) {
    return nullptr;
  }
}

/// The stage tables in a designer's words: every stage can draw its five areas, by weights
/// that add up to something, from lists that hold areas. Read as plain JSON, so that a broken
/// area hides none of it.
void CheckStageTables(const fs::path& dataRoot, const std::vector<std::string>& templates,
                      Findings& found) {
  for (const fs::path& file : FilesUnder(dataRoot, {".json"})) {
    const nlohmann::json settings = DataJson(dataRoot, WithoutExtension(file, dataRoot));
    if (!settings.is_object() || settings.value("type", "") != "GameStageSettingData") continue;
    const nlohmann::json stages = settings.value("StageDatas", nlohmann::json::array());
    for (size_t i = 0; stages.is_array() && i < stages.size(); ++i) {
      if (!stages[i].is_string()) continue;
      const std::string path = stages[i];
      const std::string named =
          file.string() + ": stage " + std::to_string(i + 1) + " (" + path + "): ";
      const nlohmann::json stage = DataJson(dataRoot, path);
      const nlohmann::json rows =
          stage.is_object() ? stage.value("AreaSelectDatas", nlohmann::json()) : nlohmann::json();
      if (!rows.is_array()) continue;  // a missing or broken table is reported when it is loaded
      int64_t weights = 0;
      size_t areas = 0;
      for (size_t r = 0; r < rows.size(); ++r) {
        if (!rows[r].is_object()) continue;
        const nlohmann::json weight = rows[r].value("RateSelect", nlohmann::json(0));
        const int64_t w = weight.is_number_integer() ? weight.get<int64_t>() : 0;
        weights += std::max<int64_t>(0, w);
        const nlohmann::json listPath = rows[r].value("AreaPrefabData", nlohmann::json());
        const nlohmann::json list = listPath.is_string()
                                        ? DataJson(dataRoot, listPath.get<std::string>())
                                        : nlohmann::json();
        const nlohmann::json names = list.is_object()
                                         ? list.value("ListAreaPrefabs", nlohmann::json::array())
                                         : nlohmann::json::array();
        areas += names.is_array() ? names.size() : 0;
        for (const auto& area : names) {
          if (area.is_string() &&
              !std::binary_search(templates.begin(), templates.end(), area.get<std::string>())) {
            found.Error(named + "its list " + listPath.get<std::string>() + " names the area " +
                        area.get<std::string>() + ", which is no template under templates/");
          }
        }
        if (w > 0 && (!names.is_array() || names.empty())) {
          found.Error(named + "row " + std::to_string(r + 1) + " has the weight " +
                      std::to_string(w) +
                      " but no areas: name an area list that holds areas, or set its weight to 0");
        }
      }
      if (weights == 0) {
        found.Error(named +
                    "the weights of its rows (RateSelect) add up to 0, so no area can be "
                    "drawn: give a row a weight above 0");
      }
      if (areas < 5) {
        found.Error(named + "its lists hold " + std::to_string(areas) +
                    " areas, but a stage draws five: list at least five");
      }
    }
  }
}

}  // namespace

int CheckContent(const fs::path& assets, std::ostream& out) {
  RegisterGameComponents(miro::ComponentRegistry::Global());
  Findings found;
  // What the game logs while it reads (its own checks) counts too.
  const int listener = miro::Log::AddListener([&](miro::LogLevel level, const std::string& m) {
    if (level == miro::LogLevel::Error) found.Error(m);
    if (level == miro::LogLevel::Warning) found.Warning(m);
  });
  struct RemoveListener {
    int id;
    ~RemoveListener() { miro::Log::RemoveListener(id); }
  } removeListener{listener};
  // The report is the output: the log's own lines would only repeat it.
  miro::Log::SetConsoleEnabled(false);

  std::unique_ptr<miro::Runtime> rt;
  try {
    miro::RuntimeConfig config;
    config.assetRoot = assets;
    config.seed = 1;
    rt = std::make_unique<miro::Runtime>(config);
  } catch (const miro::ContentError& e) {
    out << "error: " << e.what() << "\ncheck-content: 1 error (nothing else can be checked)\n";
    return 1;
  }
  miro::TemplateCache& templates = rt->Templates();
  size_t files = 0;

  for (const fs::path& scene : FilesUnder(assets / "scenes", {".json"})) {
    ++files;
    try {
      templates.LoadScene(WithoutExtension(scene, assets / "scenes"));
    } catch (const miro::ContentError& e) {
      found.Error(e.what());
    }
  }
  for (const std::string& path : templates.TemplatePaths()) {
    ++files;
    try {
      templates.Load(path);
    } catch (const miro::ContentError& e) {
      found.Error(e.what());
    }
  }
  CheckStageTables(assets / "data", templates.TemplatePaths(), found);

  // Every map on its own: its objects, and the runner's way across it.
  const RawContent raw = ReadRaw(assets);
  const auto numbers = RunnerNumbers(templates, raw, found);
  const std::optional<JumpReach> reach =
      numbers ? std::optional<JumpReach>(JumpReach(*numbers)) : std::nullopt;
  std::map<std::pair<float, int>, std::shared_ptr<const JumpReach>> throws;
  for (const fs::path& file : FilesUnder(assets / "maps", {".tmx", ".tmj"})) {
    ++files;
    if (!raw.maps.contains(file)) found.Warning(file.string() + ": no template uses this map");
    try {
      const miro::TiledMap map = miro::ReadTiledMap(file);
      const auto objects = CheckMapObjects(templates, map, assets / "pictures", found);
      if (!reach) continue;
      for (const AreaWarning& w :
           CheckArea(map, *reach, RidesOf(objects, templates, *numbers, throws))) {
        const std::string message = file.string() + ": " + w.where + ": " + w.what;
        w.error ? found.Error(message) : found.Warning(message);
      }
    } catch (const miro::ContentError& e) {
      found.Error(e.what());
    }
  }
  // Every data asset is named by something.
  for (const fs::path& data : FilesUnder(assets / "data", {".json"})) {
    ++files;
    if (!raw.strings.contains(WithoutExtension(data, assets / "data"))) {
      found.Warning(data.string() + ": no template, scene or data asset names it");
    }
  }

  found.KeepInnermost();
  for (const std::string& e : found.errors) out << "error: " << e << "\n";
  for (const std::string& w : found.warnings) out << "warning: " << w << "\n";
  out << "check-content: " << found.errors.size()
      << (found.errors.size() == 1 ? " error, " : " errors, ") << found.warnings.size()
      << (found.warnings.size() == 1 ? " warning" : " warnings") << " in " << files << " files of "
      << assets.string() << "\n";
  return found.errors.empty() ? 0 : 1;
}
