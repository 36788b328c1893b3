#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Math.h"

namespace miro {

class ComponentRegistry;
class ProjectSettings;
class Template;

class Component;

struct ComponentDef {
  std::string type;
  nlohmann::json fields;  // the authored fields, checked against the type at load
  std::string where;      // "components[2]" for errors
  /// The component as its fields read at load, when it refers to nothing in its tree and its
  /// type can be copied: instances are copies of it, without reading the fields again.
  std::shared_ptr<const Component> prototype;
  std::unique_ptr<Component> (*clone)(const Component&) = nullptr;
};

/// One object of a template or scene, as authored. When `nested` is set the object is an
/// instance of another template, and the values given here override that template's root.
struct ObjectDef {
  std::optional<std::string> name;
  std::optional<bool> active;
  std::optional<int> layer;
  std::optional<std::string> tag;
  std::optional<Vec3> position;
  std::optional<Vec2> scale;
  std::optional<float> rotation;
  std::shared_ptr<const Template> nested;
  std::vector<ComponentDef> overrides;  // with `nested`: fields set on its components by type
  std::vector<ComponentDef> components;
  std::vector<ObjectDef> children;
  std::string where;  // JSON path for errors
  /// With "map": the Tiled map its first children were made from, then the tilesets and
  /// templates that map uses (for reloading), and the map's tile layers (for errors).
  std::vector<std::string> mapFiles;
  std::vector<std::string> mapLayers;
};

/// An authored object tree, loaded from templates/<path>.json. An object may name a Tiled map,
/// "map": {"file": "Area01.tmj", "origin": [x, y]}, whose layers and objects become its first
/// children (see TiledBuild.h); and an instance of another template may set fields of that
/// template's components, "overrides": {"TypeName": {"field": value}}.
class Template final {
 public:
  std::string path;  // "Screen/TitleUIScreen"
  std::string file;  // the file it came from, for errors
  ObjectDef root;
  int depth = 1;  // levels of objects in its tree, those of the templates it uses included
};

/// A scene: the root objects to build when it loads, from scenes/<name>.json.
struct SceneDef {
  std::string name;
  std::string file;
  std::vector<ObjectDef> objects;
};

/// Loads templates by path and keeps them. Checks every template fully at load: JSON shape,
/// component types, their fields, references inside the template and to other templates.
class TemplateCache final : public TemplateSource {
 public:
  /// Templates, scenes and Tiled maps are found under their folders of the asset root.
  TemplateCache(const std::filesystem::path& assetRoot, const ProjectSettings& settings,
                const ComponentRegistry& registry);

  /// The template at the path, or nullptr when there is no such file.
  /// Throws ContentError when the file is there but bad.
  std::shared_ptr<const Template> Load(std::string_view path) override;
  /// Like Load, but a bad file is logged as an error and reads as missing.
  std::shared_ptr<const Template> Find(std::string_view path);
  /// Throws ContentError for a missing or bad scene file.
  SceneDef LoadScene(std::string_view name);

  /// A data asset from data/<path>.json, read once. Throws ContentError naming the data file.
  std::shared_ptr<const void> LoadData(
      const std::string& path, std::type_index type,
      const std::function<std::shared_ptr<const void>(const nlohmann::json&,
                                                      const struct FieldContext&)>& parse) override;

  /// Parses a scene from JSON text (for tests and tools). Throws ContentError.
  SceneDef ParseScene(const std::string& name, const std::string& file, const std::string& text);

  /// Parses a template from JSON text (for tests and tools). Throws ContentError.
  std::shared_ptr<const Template> Parse(const std::string& path, const std::string& file,
                                        const std::string& text);

  /// What is wrong with a picture name (under pictures/): nothing when the picture is there,
  /// else that it is not, with the pictures beside it.
  std::optional<std::string> MissingPicture(std::string_view picture) override;

  /// Whether the data asset at the path (data/<path>.json) has been read.
  bool DataRead(std::string_view path) const { return data.find(path) != data.end(); }

  /// Forgets every template and data asset read, so that the next loads read the files again
  /// (objects made before keep what they were made from).
  void Clear();
  /// The paths of the templates under templates/ (all of them, or those in `folder`), sorted.
  std::vector<std::string> TemplatePaths(std::string_view folder = "") const;
  /// A hint naming the templates that could have been meant by a path that names none:
  /// " (the templates in Item/: Item/Star, ...)", or the folders when the folder is unknown.
  std::string TemplateHint(std::string_view path) const override;

 private:
  ObjectDef parseObject(const nlohmann::json& j, const std::string& file, const std::string& where);
  void checkComponent(ComponentDef& def, const std::string& file);
  void checkReferences(const ObjectDef& root, const std::string& file);

  std::filesystem::path templateRoot;
  std::filesystem::path sceneRoot;
  std::filesystem::path mapRoot;
  std::filesystem::path pictureRoot;
  std::filesystem::path dataRoot;
  const ProjectSettings& settings;
  const ComponentRegistry& registry;
  std::map<std::string, std::shared_ptr<const Template>, std::less<>> cache;
  std::set<std::string, std::less<>> loading;  // guards against templates that include themselves
  std::map<std::string, std::pair<std::type_index, std::shared_ptr<const void>>, std::less<>> data;
  std::set<std::string, std::less<>> loadingData;
  std::set<std::string, std::less<>> picturesSeen;  // pictures found there, looked up once
};

/// The object that a reference path names, starting at a definition ("" is the object itself).
/// Walks into nested templates. nullptr when there is none.
const ObjectDef* FindDef(const ObjectDef& from, std::string_view path);
/// The name an object made from this definition gets.
std::string DefName(const ObjectDef& def);
/// Whether an object made from this definition carries a component of the type.
bool DefHasComponent(const ObjectDef& def, std::string_view type);
/// The types of the components an object made from this definition carries, each once.
std::vector<std::string> ComponentNames(const ObjectDef& def);

}  // namespace miro
