/*
 * Builds a Markdown reference of placeable objects. The maps give the folders, each template in a
 * folder gives its component types, and a fresh instance of each type lists its fields. A row
 * shows the value from the component definition found first, or the fresh instance's value where
 * that definition lacks the field. Values pass through Shown and then Cell, so their text cannot
 * split a table row.
 */
#include "app/ContentGuide.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

#include "frame/GameComponents.h"
#include "platform/content/Template.h"
#include "platform/content/TiledMap.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ContentError.h"
#include "platform/core/Fields.h"
#include "platform/core/Log.h"
#include "platform/runtime/Runtime.h"

namespace {

namespace fs = std::filesystem;

// Whole values below 1e15 print as integers: 1000000 stays "1000000", where %g would give "1e+06".
// The size test keeps the cast within int64_t, and sends NaN and infinity to %g with the
// fractions.
std::string Number(double v) {
  if (std::fabs(v) < 1e15 && v == std::floor(v)) return std::to_string(static_cast<int64_t>(v));
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

/// A value as a designer types it in a property: numbers short, lists bracketed.
std::string Shown(const nlohmann::json& v) {
  // Null leaves the cell blank, while an empty string shows as a pair of quotes, so the two can be
  // told apart.
  if (v.is_null()) return "";
  if (v.is_string()) return v.get<std::string>().empty() ? "\"\"" : v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number()) return Number(v.get<double>());
  if (v.is_array()) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + Shown(v[i]);
    return out + "]";
  }
  return v.dump();
}

/// Table cells hold no pipes or line breaks.
std::string Cell(std::string text) {
  for (char& c : text) {
    if (c == '|' || c == '\n') c = ' ';
  }
  return text;
}

// The outermost definition wins: own components, then overrides, then the nested template in the
// same order. The first match of a type is returned as a pointer into `def`, so it must not
// outlive the template; null means no level has it.
const miro::ComponentDef* ComponentOf(const miro::ObjectDef& def, std::string_view type) {
  for (const miro::ComponentDef& c : def.components) {
    if (c.type == type) return &c;
  }
  for (const miro::ComponentDef& c : def.overrides) {
    if (c.type == type) return &c;
  }
  return def.nested ? ComponentOf(def.nested->root, type) : nullptr;
}

/// The folders (and top-level templates) that the game's own maps place objects from.
std::set<std::string> PlacedFolders(const fs::path& maps) {
  std::set<std::string> folders;
  std::error_code ec;
  // A folder that cannot be opened or read on sets `ec` and ends the loop without throwing.
  for (auto it = fs::directory_iterator(maps, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    if (ext != ".tmx" && ext != ".tmj") continue;
    try {
      for (const auto& layer : miro::ReadTiledMap(it->path()).objectLayers) {
        for (const auto& o : layer.objects) {
          if (o.type.empty()) continue;
          const auto slash = o.type.rfind('/');
          // Keeps what stands before the last slash: "a/b/c" gives "a/b", and "c" stays "c". The
          // set drops repeats and sorts, so the guide's order does not depend on the directory's.
          folders.insert(slash == std::string::npos ? o.type : o.type.substr(0, slash));
        }
      }
    } catch (const miro::ContentError&) {
      // A broken map places nothing here; --check-content names it.
    }
  }
  return folders;
}

}  // namespace

std::string ObjectTypesGuide(const fs::path& assets) {
  RegisterGameComponents(miro::ComponentRegistry::Global());
  // Console logging is not turned on again here, so it stays off after the return.
  miro::Log::SetConsoleEnabled(false);
  miro::RuntimeConfig config;
  config.assetRoot = assets;
  miro::Runtime rt(config);
  miro::TemplateCache& templates = rt.Templates();
  std::ostringstream out;
  for (const std::string& folder : PlacedFolders(assets / "maps")) {
    std::vector<std::string> paths = templates.TemplatePaths(folder);
    if (paths.empty()) paths.push_back(folder);  // a template at the top level
    out << "### " << folder << "\n";
    for (const std::string& path : paths) {
      const auto t = templates.Load(path);
      if (!t) continue;
      out << "\n#### `" << path << "`\n\n";
      const auto types = miro::ComponentNames(t->root);
      std::vector<std::string> rows;
      for (const std::string& type : types) {
        // The probe belongs to no object; it exists to report its fields and their starting
        // values. A type the registry cannot create adds no rows.
        auto probe = miro::ComponentRegistry::Global().Create(type);
        if (!probe) continue;
        std::vector<miro::FieldInfo> fields;
        miro::FieldReader lister(fields);
        probe->Describe(lister);
        const miro::ComponentDef* authored = ComponentOf(t->root, type);
        for (const miro::FieldInfo& f : fields) {
          const nlohmann::json* own =
              authored && authored->fields.contains(f.name) ? &authored->fields[f.name] : nullptr;
          // Needs both bounds: 0 and 10 give "0 to 10", a single bound leaves the cell blank.
          const std::string range =
              f.min && f.max ? Number(*f.min) + " to " + Number(*f.max) : std::string();
          // A link inside the template (its body, its animation) is not for the designer.
          const std::string means =
              !f.means.empty() ? f.means
              : f.kind == miro::FieldKind<miro::Handle<miro::Component>>::Name()
                  ? "a link inside the template: leave it as it is"
                  : "";
          rows.push_back("| `" + type + "." + f.name + "` | " + Cell(f.kind) + " | " + range +
                         " | " + Cell(Shown(own ? *own : f.value)) + " | " + Cell(means) + " |");
        }
      }
      // Rows are gathered before anything is written, so a template with no fields gets a sentence
      // in place of an empty table.
      if (rows.empty()) {
        out << "Nothing to set.\n";
        continue;
      }
      out << "| property | takes | range | in the template | what it does |\n"
             "| --- | --- | --- | --- | --- |\n";
      for (const std::string& r : rows) out << r << "\n";
    }
    out << "\n";
  }
  return out.str();
}
