/*
 * Turns JSON files under the asset root into object definitions, checking them as they are read,
 * and keeps templates and data assets for later calls. Load and ParseScene both go through
 * parseObject, which calls itself for children and for the objects of a Tiled map; a template
 * named inside an object leads back to the cache, so one read can pass through many files. Only
 * when a tree is complete can checkReferences follow the paths in it. Bad content is thrown as
 * ContentError, which Find logs instead. The sets of paths being read catch files that contain
 * themselves.
 */
#include "platform/content/Template.h"

#include <algorithm>
#include <initializer_list>

#include "platform/content/TiledBuild.h"
#include "platform/content/TiledMap.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ContentError.h"
#include "platform/core/ContentJson.h"
#include "platform/core/Fields.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"

namespace miro {
namespace {

// Compares whole parts, so "Bats/../x" is refused while "a..b" passes. An empty path is refused
// too, and so is one from the root, since joining an absolute path to a folder would drop the
// folder.
bool SafeRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  for (const auto& part : std::filesystem::path(path)) {
    if (part == "..") return false;
  }
  return true;
}

// The parts are views into path and live only as long as its text. "A/B" gives A and B, "A//B" has
// an empty part between them, "A/" gives only A, and an empty path gives no parts.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// The object's own children come first, then those of its template, and of that one's template in
// turn; the first match wins, so a second child of the same name cannot be reached by path.
const ObjectDef* FindChildDef(const ObjectDef& def, std::string_view name) {
  for (const ObjectDef& child : def.children) {
    if (DefName(child) == name) return &child;
  }
  return def.nested ? FindChildDef(def.nested->root, name) : nullptr;
}

template <class T>
std::optional<T> Optional(const nlohmann::json& j, const char* key, const FieldContext& ctx) {
  // A missing key stays apart from a value equal to the default, so the definition knows what the
  // file did set. A null in the file is not missing: it goes to ReadValue.
  auto it = j.find(key);
  if (it == j.end()) return std::nullopt;
  T value{};
  ReadValue(*it, value, ctx.At(key));
  return value;
}

// Objects nest through children, maps and other templates; each level is a call deeper in
// reading and later in building, so the depth is bounded across the whole chain of templates.
constexpr int kMaxObjectDepth = 64;
// Rises and falls with DepthGuard and carries on across files, since a template read while parsing
// an object is parsed inside that call.
thread_local int objectDepth = 0;

struct DepthGuard {
  explicit DepthGuard(const FieldContext& ctx) {
    // Failing comes before the count goes up: a constructor that throws gets no destructor call,
    // so the count stays balanced. Level 64 passes, level 65 fails.
    if (objectDepth >= kMaxObjectDepth) {
      ctx.Fail("objects nested deeper than " + std::to_string(kMaxObjectDepth) +
               " levels (children, maps and templates together)");
    }
    ++objectDepth;
  }
  ~DepthGuard() { --objectDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// A world position or scale beyond this is no place in a level, and the physics cannot hold it.
constexpr float kMaxCoordinate = 1e6f;

void CheckCoordinates(std::initializer_list<float> values, const FieldContext& ctx) {
  size_t i = 0;
  for (float v : values) CheckRange(v, -kMaxCoordinate, kMaxCoordinate, ctx.Index(i++));
}

// Levels of a tree, 1 for an object alone. A template's root is the object that uses it, so it
// adds no level: an object on a template of depth 3 with one plain child is max(3, 1 + 1) = 3
// deep.
int DefDepth(const ObjectDef& def) {
  int depth = def.nested ? def.nested->depth : 1;
  for (const ObjectDef& child : def.children) depth = std::max(depth, 1 + DefDepth(child));
  return depth;
}

/// A reference names no object. When the object would have come from a Tiled map (a layer),
/// the map is at fault: the error names it and its layers.
[[noreturn]] void MissingObject(const ObjectDef& root, const PendingReference& ref,
                                const std::string& file) {
  const ObjectDef* at = &root;
  for (std::string_view part : SplitPath(ref.path)) {
    const ObjectDef* next = FindChildDef(*at, part);
    if (!next) {
      const ObjectDef* mapped = at;
      while (mapped->mapFiles.empty() && mapped->nested) mapped = &mapped->nested->root;
      if (mapped->mapFiles.empty()) break;
      std::string layers;
      for (const std::string& l : mapped->mapLayers) layers += (layers.empty() ? "" : ", ") + l;
      throw ContentError(mapped->mapFiles.front(), "",
                         "has no layer \"" + std::string(part) + "\", which " + file + " needs (" +
                             ref.field +
                             "); the map's tile layers: " + (layers.empty() ? "none" : layers) +
                             ". Name the layer \"" + std::string(part) +
                             "\" in Tiled (double-click its name in the Layers panel)");
    }
    at = next;
  }
  throw ContentError(file, ref.field, "no object \"" + ref.path + "\"");
}

}  // namespace

// An empty path gives from itself; the first part that is not found ends the walk with nullptr.
// The pointer leads into the tree, or into a template it shares, and is valid only as long as
// that.
const ObjectDef* FindDef(const ObjectDef& from, std::string_view path) {
  const ObjectDef* at = &from;
  for (std::string_view part : SplitPath(path)) {
    at = FindChildDef(*at, part);
    if (!at) return nullptr;
  }
  return at;
}

// The nearest name wins: the object's own, else that of its template's root, down the chain, else
// "Object". Paths match against this, so an unnamed object is found by its template's name.
std::string DefName(const ObjectDef& def) {
  if (def.name) return *def.name;
  if (def.nested) return DefName(def.nested->root);
  return "Object";
}

std::vector<std::string> ComponentNames(const ObjectDef& def) {
  std::vector<std::string> names =
      def.nested ? ComponentNames(def.nested->root) : std::vector<std::string>{};
  for (const ComponentDef& c : def.components) {
    if (std::find(names.begin(), names.end(), c.type) == names.end()) names.push_back(c.type);
  }
  return names;
}

bool DefHasComponent(const ObjectDef& def, std::string_view type) {
  for (const ComponentDef& c : def.components) {
    if (c.type == type) return true;
  }
  return def.nested && DefHasComponent(def.nested->root, type);
}

TemplateCache::TemplateCache(const std::filesystem::path& assetRoot, const ProjectSettings& ps,
                             const ComponentRegistry& r)
    : templateRoot(assetRoot / "templates"),
      sceneRoot(assetRoot / "scenes"),
      mapRoot(assetRoot / "maps"),
      pictureRoot(assetRoot / "pictures"),
      dataRoot(assetRoot / "data"),
      settings(ps),
      registry(r) {}

// Gives nullptr for a path that is refused or has no file, but throws for a file with bad content.
// Only a template that parsed whole is kept, so a failed one is read again at the next call.
std::shared_ptr<const Template> TemplateCache::Load(std::string_view path) {
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  if (!SafeRelativePath(path)) return nullptr;
  const auto file = templateRoot / (std::string(path) + ".json");
  auto text = ReadContentFile(file);
  if (!text) return nullptr;
  // Still being parsed further up the call chain: A holding B holding A is caught at the second A
  // instead of going round and round.
  if (loading.contains(path)) {
    throw ContentError(file.string(), "", "the template contains itself");
  }
  loading.emplace(path);
  try {
    auto t = Parse(std::string(path), file.string(), *text);
    loading.erase(loading.find(path));
    cache.emplace(std::string(path), t);
    return t;
  } catch (...) {
    // Without this a failed template would be reported as containing itself at the next try.
    loading.erase(loading.find(path));
    throw;
  }
}

std::shared_ptr<const void> TemplateCache::LoadData(
    const std::string& path, std::type_index type,
    const std::function<std::shared_ptr<const void>(const nlohmann::json&, const FieldContext&)>&
        parse) {
  if (auto it = data.find(path); it != data.end()) {
    // The value is kept as void, and the type beside it is what lets a caller turn it back; a path
    // read as one type cannot serve as another.
    if (it->second.first != type) {
      throw ContentError(path, "", "read elsewhere as another kind of data asset");
    }
    return it->second.second;
  }
  const auto file = (dataRoot / (path + ".json")).string();
  if (!SafeRelativePath(path)) throw ContentError(file, "", "not a data asset path");
  auto text = ReadContentFile(file);
  if (!text) throw ContentError(file, "", "no such data asset");
  if (loadingData.contains(path)) throw ContentError(file, "", "the data asset contains itself");
  loadingData.insert(path);
  std::shared_ptr<const void> value;
  try {
    // The parser gets this cache, so one asset can load others; the null means that no references
    // to objects are collected here.
    value = parse(ParseContentJson(*text, file), FieldContext{file, "", this, nullptr});
  } catch (...) {
    loadingData.erase(path);
    throw;
  }
  loadingData.erase(path);
  data.emplace(path, std::make_pair(type, value));
  return value;
}

std::shared_ptr<const Template> TemplateCache::Find(std::string_view path) {
  try {
    return Load(path);
  } catch (const ContentError& e) {
    Log::Error(e.what());
    return nullptr;
  }
}

std::shared_ptr<const Template> TemplateCache::Parse(const std::string& path,
                                                     const std::string& file,
                                                     const std::string& text) {
  auto t = std::make_shared<Template>();
  t->path = path;
  t->file = file;
  t->root = parseObject(ParseContentJson(text, file), file, "");
  t->depth = DefDepth(t->root);
  checkReferences(t->root, file);
  return t;
}

SceneDef TemplateCache::LoadScene(std::string_view name) {
  if (!SafeRelativePath(name)) throw ContentError(std::string(name), "", "not a scene name");
  const auto file = (sceneRoot / (std::string(name) + ".json")).string();
  auto text = ReadContentFile(file);
  if (!text) throw ContentError(file, "", "no such scene file");
  return ParseScene(std::string(name), file, *text);
}

SceneDef TemplateCache::ParseScene(const std::string& name, const std::string& file,
                                   const std::string& text) {
  const nlohmann::json j = ParseContentJson(text, file);
  if (!j.is_object()) throw ContentError(file, "", "expected a JSON object");
  for (const auto& [key, _] : j.items()) {
    if (key != "objects") throw ContentError(file, key, "unknown field");
  }
  SceneDef scene;
  scene.name = name;
  scene.file = file;
  const auto objects = j.value("objects", nlohmann::json::array());
  if (!objects.is_array()) throw ContentError(file, "objects", "expected a list of objects");
  // Scene references start at the scene itself: the first name picks a root object.
  ObjectDef sceneRoot;
  for (size_t i = 0; i < objects.size(); ++i) {
    sceneRoot.children.push_back(
        parseObject(objects[i], file, "objects[" + std::to_string(i) + "]"));
  }
  checkReferences(sceneRoot, file);
  // Moved out only after the check, which still needs the objects under one root.
  scene.objects = std::move(sceneRoot.children);
  return scene;
}

// where is the place of this object inside the file, such as objects[2], and empty for a
// template's root; it is kept in the definition and used in errors.
ObjectDef TemplateCache::parseObject(const nlohmann::json& j, const std::string& file,
                                     const std::string& where) {
  const FieldContext ctx{file, where, this, nullptr};
  const DepthGuard depth(ctx);
  if (!j.is_object()) ctx.Fail("expected an object, got " + JsonTypeName(j));
  static const std::set<std::string, std::less<>> keys = {
      "name",     "active",   "layer",      "tag",      "position", "scale",
      "rotation", "template", "components", "children", "map",      "overrides"};
  for (const auto& [key, _] : j.items()) {
    if (!keys.contains(key)) ctx.At(key).Fail("unknown field");
  }

  ObjectDef def;
  def.where = where;
  def.name = Optional<std::string>(j, "name", ctx);
  def.active = Optional<bool>(j, "active", ctx);
  def.tag = Optional<std::string>(j, "tag", ctx);
  def.position = Optional<Vec3>(j, "position", ctx);
  def.scale = Optional<Vec2>(j, "scale", ctx);
  def.rotation = Optional<float>(j, "rotation", ctx);
  if (const auto& p = def.position) CheckCoordinates({p->x, p->y, p->z}, ctx.At("position"));
  if (const auto& s = def.scale) CheckCoordinates({s->x, s->y}, ctx.At("scale"));
  if (auto layer = Optional<std::string>(j, "layer", ctx)) {
    auto index = settings.LayerIndex(*layer);
    if (!index) ctx.At("layer").Fail("unknown layer \"" + *layer + "\"");
    def.layer = *index;
  }
  if (def.tag && !settings.HasTag(*def.tag)) ctx.At("tag").Fail("unknown tag \"" + *def.tag + "\"");
  if (auto it = j.find("template"); it != j.end()) {
    TemplateRef ref;
    ReadValue(*it, ref, ctx.At("template"));
    def.nested = ref.Shared();
    // A template read before (and kept) brings its own levels.
    if (def.nested && objectDepth - 1 + def.nested->depth > kMaxObjectDepth) {
      // This object is counted both in objectDepth and as the template's root, hence the 1 taken
      // off: at level 60 a template of depth 5 gives 59 + 5 = 64 and fits, while depth 6 does not.
      ctx.At("template")
          .Fail("objects nested deeper than " + std::to_string(kMaxObjectDepth) +
                " levels (children, maps and templates together)");
    }
  }

  if (auto it = j.find("components"); it != j.end()) {
    if (!it->is_array()) ctx.At("components").Fail("expected a list of components");
    for (size_t i = 0; i < it->size(); ++i) {
      const auto& c = (*it)[i];
      const auto at = ctx.At("components").Index(i);
      if (!c.is_object()) at.Fail("expected an object, got " + JsonTypeName(c));
      auto type = c.find("type");
      if (type == c.end() || !type->is_string()) at.Fail("a component needs a \"type\" name");
      ComponentDef cd{type->get<std::string>(), c, at.field, nullptr, nullptr};
      checkComponent(cd, file);
      def.components.push_back(std::move(cd));
    }
  }
  // Read after "template", since the types are looked up in it. Only the components of the
  // template's root can be overridden, not those of its children.
  if (auto it = j.find("overrides"); it != j.end()) {
    const FieldContext at = ctx.At("overrides");
    if (!def.nested) at.Fail("overrides need a \"template\" to override");
    if (!it->is_object()) at.Fail("expected {\"TypeName\": {fields}}");
    for (const auto& [type, fields] : it->items()) {
      if (!DefHasComponent(def.nested->root, type)) {
        std::string known;
        for (const std::string& name : ComponentNames(def.nested->root)) {
          known += (known.empty() ? "" : ", ") + name;
        }
        at.At(type).Fail("the template has no component " + type +
                         " (its components: " + (known.empty() ? "none" : known) + ")");
      }
      if (!fields.is_object()) at.At(type).Fail("expected an object of fields");
      ComponentDef cd{type, fields, at.At(type).field, nullptr, nullptr};
      checkComponent(cd, file);
      def.overrides.push_back(std::move(cd));
    }
  }
  if (auto it = j.find("map"); it != j.end()) {
    const FieldContext at = ctx.At("map");
    if (!it->is_object()) at.Fail("expected {\"file\": \"Name.tmj\", \"origin\": [x, y]}");
    std::string mapFile;
    Vec2 origin;
    for (const auto& [key, value] : it->items()) {
      if (key == "file") {
        ReadValue(value, mapFile, at.At("file"));
      } else if (key == "origin") {
        ReadValue(value, origin, at.At("origin"));
      } else {
        at.At(key).Fail("unknown field");
      }
    }
    // Also catches a map without a "file" key, which leaves mapFile empty.
    if (!SafeRelativePath(mapFile)) at.At("file").Fail("expected a map file under maps/");
    const TiledMap map = ReadTiledMap(mapRoot / mapFile);
    // The map's own file must come first: MissingObject names the front one as the file to mend.
    def.mapFiles.push_back(map.file);
    def.mapFiles.insert(def.mapFiles.end(), map.files.begin(), map.files.end());
    for (const TiledTileLayer& l : map.tileLayers) def.mapLayers.push_back(l.group + l.name);
    // Map objects go through the same parser and checks as written ones. They come before those of
    // "children", so with equal names a path finds the map's.
    for (MapChild& kid : MapToObjects(map, origin, pictureRoot)) {
      try {
        def.children.push_back(parseObject(kid.object, map.file, kid.label));
      } catch (const ContentError& e) {
        // Named as the designer sees it: the layer, the object, its property.
        if (e.File() != map.file || !e.Field().starts_with(kid.label)) throw;
        // Only errors inside this very object of the map are renamed; one from another file, such
        // as a template it uses, passes on as it is. The label is cut from the field and the rest
        // goes to TiledFieldLabel.
        throw ContentError(
            map.file,
            TiledFieldLabel(kid.label, std::string_view(e.Field()).substr(kid.label.size())),
            e.Problem());
      }
    }
  }
  if (auto it = j.find("children"); it != j.end()) {
    if (!it->is_array()) ctx.At("children").Fail("expected a list of objects");
    for (size_t i = 0; i < it->size(); ++i) {
      def.children.push_back(parseObject((*it)[i], file, ctx.At("children").Index(i).field));
    }
  }
  return def;
}

void TemplateCache::Clear() {
  cache.clear();
  data.clear();
  picturesSeen.clear();
}

std::optional<std::string> TemplateCache::MissingPicture(std::string_view picture) {
  // Only pictures that were found are remembered: one added to the folder later is noticed at the
  // next call, one removed is not until Clear.
  if (picturesSeen.contains(picture)) return std::nullopt;
  std::error_code ec;
  if (SafeRelativePath(picture) &&
      std::filesystem::is_regular_file(pictureRoot / std::string(picture), ec)) {
    picturesSeen.emplace(picture);
    return std::nullopt;
  }
  // The pictures of its folder, to show what the name could have been.
  const auto folder = std::filesystem::path(std::string(picture)).parent_path();
  std::vector<std::string> beside;
  // An empty folder means the top of pictures/, which SafeRelativePath would refuse.
  if (SafeRelativePath(folder.generic_string()) || folder.empty()) {
    for (auto it = std::filesystem::directory_iterator(pictureRoot / folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file(ec))
        beside.push_back((folder / it->path().filename()).generic_string());
    }
  }
  std::sort(beside.begin(), beside.end());
  std::string list;
  constexpr size_t kShown = 20;
  for (size_t i = 0; i < beside.size() && i < kShown; ++i) {
    list += (list.empty() ? "" : ", ") + beside[i];
  }
  if (beside.size() > kShown) list += " and " + std::to_string(beside.size() - kShown) + " more";
  return "no picture \"" + std::string(picture) + "\" in pictures/" +
         (list.empty() ? std::string(" (and none beside it)") : " (beside it: " + list + ")");
}

std::vector<std::string> TemplateCache::TemplatePaths(std::string_view folder) const {
  std::vector<std::string> paths;
  std::error_code ec;
  const auto from = templateRoot / folder;
  for (auto it = std::filesystem::recursive_directory_iterator(from, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
    // Relative to templates/, not to the folder asked for, so each result can be given to Load as
    // it is.
    auto path = it->path().lexically_relative(templateRoot);
    path.replace_extension();
    paths.push_back(path.generic_string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string TemplateCache::TemplateHint(std::string_view path) const {
  const auto slash = path.rfind('/');
  const std::string folder(slash == std::string_view::npos ? "" : path.substr(0, slash));
  std::error_code ec;
  // For "Bats/Red" with a folder Bats this lists what is in it, subfolders too; without such a
  // folder the top level is shown instead, folders marked by a slash.
  if (!folder.empty() && SafeRelativePath(folder) &&
      std::filesystem::is_directory(templateRoot / folder, ec)) {
    std::string list;
    for (const std::string& p : TemplatePaths(folder)) list += (list.empty() ? "" : ", ") + p;
    return " (the templates in " + folder + "/: " + list + ")";
  }
  std::vector<std::string> top;
  for (auto it = std::filesystem::directory_iterator(templateRoot, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const auto& p = it->path();
    if (it->is_directory(ec)) top.push_back(p.filename().string() + "/");
    if (it->is_regular_file(ec) && p.extension() == ".json") top.push_back(p.stem().string());
  }
  std::sort(top.begin(), top.end());
  std::string list;
  for (const std::string& t : top) list += (list.empty() ? "" : ", ") + t;
  return " (a template is named by its folder and name under templates/, such as Folder/Name; "
         "there: " +
         list + ")";
}

// Tries the definition out by reading its fields into a fresh component, so a wrong field fails
// when the file is read, not when an object is built.
void TemplateCache::checkComponent(ComponentDef& def, const std::string& file) {
  auto probe = registry.Create(def.type);
  if (!probe) {
    throw ContentError(file, def.where + ".type", "unknown component type \"" + def.type + "\"");
  }
  std::vector<PendingReference> refs;
  FieldReader reader(def.fields, FieldContext{file, def.where + "(" + def.type + ")", this, &refs});
  probe->Describe(reader);
  reader.CheckAllRead();
  // Read once, copied for every instance; a component with references is read per instance,
  // since its references point into it.
  if (auto clone = refs.empty() ? registry.ClonerOf(def.type) : nullptr) {
    // Both stay null for a type without a cloner, as for a component with references.
    def.clone = clone;
    def.prototype = std::move(probe);
  }
}

void TemplateCache::checkReferences(const ObjectDef& root, const std::string& file) {
  // Reads each component again, collecting its references, and checks that every one names an
  // object of this tree and, for component references, a component of a fitting type there.
  auto visit = [&](auto& self, const ObjectDef& def) -> void {
    // The references found in checkComponent cannot be used: they point into a probe that is gone,
    // and the tree was not complete then.
    std::vector<const ComponentDef*> all;
    for (const ComponentDef& c : def.components) all.push_back(&c);
    for (const ComponentDef& c : def.overrides) all.push_back(&c);
    for (const ComponentDef* cp : all) {
      const ComponentDef& c = *cp;
      auto probe = registry.Create(c.type);
      std::vector<PendingReference> refs;
      FieldReader reader(c.fields, FieldContext{file, c.where + "(" + c.type + ")", this, &refs});
      probe->Describe(reader);
      for (PendingReference& ref : refs) {
        // Paths start at the root of the file's tree, not at the object that holds the component.
        const ObjectDef* target = FindDef(root, ref.path);
        if (!target) MissingObject(root, ref, file);
        // No component named: the reference is to the object itself, and finding it is enough.
        if (ref.component.empty()) continue;
        if (!DefHasComponent(*target, ref.component)) {
          throw ContentError(file, ref.field,
                             "\"" + ref.path + "\" has no component " + ref.component);
        }
        // Assigning to the probe checks that the named type fits the field.
        auto sample = registry.Create(ref.component);
        if (!sample || !ref.assign(nullptr, sample.get())) {
          throw ContentError(file, ref.field, ref.component + " does not fit this field");
        }
      }
    }
    // Nested templates are not entered: Parse has checked each against its own root.
    for (const ObjectDef& child : def.children) self(self, child);
  };
  visit(visit, root);
}

}  // namespace miro
