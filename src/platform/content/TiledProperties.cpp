// What the properties of a map's objects set in the templates they place.
#include "platform/content/detail/TiledBuildParts.h"
#include "platform/core/ContentError.h"

namespace miro::tiled {
namespace {

using nlohmann::json;

constexpr const char* kNoMembers =
    "is a class property without members: the editor (1.8) saves a class's members in a .tmx "
    "only while the project that defines the class is open: open the map in that project and "
    "save it again, or set the fields with \"Type.field\" properties";

/// A property's value as a template field takes it. Tiled writes colours as "#aarrggbb";
/// templates take "#rrggbbaa". File properties are written relative to the map; the game's
/// fields name pictures from the pictures folder, templates and data assets from theirs without
/// ".json", maps from the maps folder. A class's members make an object of fields.
json Value(const TiledProperty& p, const TiledMap& map, const std::filesystem::path& pictureRoot,
           const std::string& where) {
  if (p.type == "object") {
    throw ContentError(map.file, where,
                       "refers to object " + p.value.dump() +
                           ", but the game's fields take values, not other objects: make it an "
                           "int, float or string property holding the value itself");
  }
  if (p.type == "class") {
    if (p.members.empty()) throw ContentError(map.file, where, kNoMembers);
    json members = json::object();
    for (const TiledProperty& m : p.members) {
      members[m.name] = Value(m, map, pictureRoot, where + "." + m.name);
    }
    return members;
  }
  if (p.type == "color" && p.value.is_string()) {
    const std::string s = p.value.get<std::string>();
    if (s.size() == 9) {
      // Built by appending: "#" + ... makes gcc 12 at -O3 warn falsely (-Wrestrict).
      std::string rgba = "#";
      rgba.append(s, 3, 6).append(s, 1, 2);
      return rgba;
    }
  }
  if (p.type == "file" && p.value.is_string() && !p.value.get<std::string>().empty()) {
    const std::filesystem::path file =
        (std::filesystem::path(map.file).parent_path() / p.value.get<std::string>())
            .lexically_normal();
    std::filesystem::path assets = pictureRoot.lexically_normal();
    if (assets.filename().empty()) assets = assets.parent_path();  // "pictures/" read as "pictures"
    assets = assets.parent_path();
    struct Folder {
      const char* name;
      bool dropJson;
    };
    for (const Folder f : {Folder{"pictures", false}, Folder{"templates", true},
                           Folder{"data", true}, Folder{"maps", false}}) {
      const auto relative = file.lexically_relative(assets / f.name);
      if (relative.empty() || *relative.begin() == "..") continue;
      std::filesystem::path named = relative;
      if (f.dropJson && named.extension() == ".json") named.replace_extension();
      return named.generic_string();
    }
    throw ContentError(map.file, where,
                       "the file " + file.string() +
                           " is not in the game's pictures, templates, data or maps folder");
  }
  return p.value;
}

}  // namespace

json ObjectOverrides(const TiledObject& o, const TiledMap& map,
                     const std::filesystem::path& pictureRoot, const std::string& label) {
  json overrides = json::object();
  for (const TiledProperty& p : o.properties) {
    const std::string where = label + ", property \"" + p.name + "\"";
    const auto dot = p.name.find('.');
    if (dot == std::string::npos && p.type == "class") {
      // A class named after a component: its members are that component's fields.
      if (p.name.empty()) throw ContentError(map.file, where, "has no name");
      if (p.members.empty()) throw ContentError(map.file, where, kNoMembers);
      json& fields = overrides[p.name];
      for (const TiledProperty& m : p.members) {
        fields[m.name] = Value(m, map, pictureRoot, where + "." + m.name);
      }
      continue;
    }
    if (dot == std::string::npos || dot == 0 || dot + 1 == p.name.size()) {
      throw ContentError(map.file, where,
                         "expected \"ComponentType.field\" (the component of the template, and "
                         "its field), or a class property named after a component, whose "
                         "members are its fields");
    }
    overrides[p.name.substr(0, dot)][p.name.substr(dot + 1)] = Value(p, map, pictureRoot, where);
  }
  return overrides;
}

void RefuseProperties(const std::vector<TiledProperty>& properties, const std::string& file,
                      const std::string& where, const std::string& what) {
  if (properties.empty()) return;
  const TiledProperty& p = properties.front();
  throw ContentError(file, where + ", property \"" + p.name + "\"",
                     what + ": remove it (or keep notes in a layer or object name)");
}

}  // namespace miro::tiled
