#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/ContentError.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace miro {

class Object;
class Component;
class Template;
class FieldReader;
struct FieldContext;

/// A reference to an object template, authored as its path ("Screen/TitleUIScreen").
/// The template is loaded with the file that names it, so a bad path is a load error.
class TemplateRef {
 public:
  TemplateRef() = default;
  TemplateRef(std::string path, std::shared_ptr<const Template> target)
      : path(std::move(path)), target(std::move(target)) {}
  const std::string& Path() const { return path; }
  const Template* Get() const { return target.get(); }
  const std::shared_ptr<const Template>& Shared() const { return target; }
  explicit operator bool() const { return target != nullptr; }
  /// The last segment of the path: what the game calls the template's name.
  std::string Name() const;

 private:
  std::string path;
  std::shared_ptr<const Template> target;
};

/// Names of an enumeration's values, for authored fields. Specialise with
///   static constexpr std::pair<std::string_view, E> values[] = {{"Run", E::Run}, ...};
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
  EnumNames<E>::values;
};

/// The authored name of an enumeration value ("?" for a value without one).
template <NamedEnum E>
std::string_view EnumName(E value) {
  for (const auto& [name, v] : EnumNames<E>::values) {
    if (v == value) return name;
  }
  return "?";
}

/// Where fields find the templates and data assets they name: the content reader's template
/// cache (platform/content/Template.h). Each throws ContentError for a file that is there but bad.
class TemplateSource {
 public:
  /// The template at the path, or nullptr when there is no such file.
  virtual std::shared_ptr<const Template> Load(std::string_view path) = 0;
  /// A hint naming the templates a path that names none could have meant (" (the templates in
  /// Item/: ...)"), for the error.
  virtual std::string TemplateHint(std::string_view path) const = 0;
  /// A data asset from data/<path>.json, read once by `parse`.
  virtual std::shared_ptr<const void> LoadData(
      const std::string& path, std::type_index type,
      const std::function<std::shared_ptr<const void>(const nlohmann::json&, const FieldContext&)>&
          parse) = 0;
  /// What is wrong with a picture name (under pictures/): nothing when the picture is there,
  /// else that it is not, with the pictures beside it.
  virtual std::optional<std::string> MissingPicture(std::string_view picture) = 0;

 protected:
  ~TemplateSource() = default;
};

/// A reference from a field to an object or component in the same template or scene, made once
/// the whole tree exists.
struct PendingReference {
  std::string path;       // "Child/Grandchild" of the object; "" is the template's root
  std::string component;  // registered type name after '#', or empty for an object reference
  std::string field;      // for errors
  std::function<bool(Object*, Component*)> assign;  // false when the target's type does not fit
};

/// Where reading happens: the file and field for errors, the template cache for template
/// references, and the list that collects references to resolve.
struct FieldContext {
  std::string file;
  std::string field;
  TemplateSource* templates = nullptr;
  std::vector<PendingReference>* references = nullptr;

  FieldContext At(std::string_view sub) const;
  FieldContext Index(size_t i) const;
  [[noreturn]] void Fail(const std::string& what) const { throw ContentError(file, field, what); }
};

void ReadValue(const nlohmann::json& j, bool& out, const FieldContext& ctx);
void ReadValue(const nlohmann::json& j, int& out, const FieldContext& ctx);
void ReadValue(const nlohmann::json& j, float& out, const FieldContext& ctx);
void ReadValue(const nlohmann::json& j, std::string& out, const FieldContext& ctx);
void ReadValue(const nlohmann::json& j, Vec2& out, const FieldContext& ctx);
void ReadValue(const nlohmann::json& j, Vec3& out, const FieldContext& ctx);
void ReadValue(const nlohmann::json& j, Color& out, const FieldContext& ctx);
void ReadValue(const nlohmann::json& j, TemplateRef& out, const FieldContext& ctx);
void ReadValue(const nlohmann::json& j, Handle<Object>& out, const FieldContext& ctx);

/// Reads a value that is plainly right without building its field's name for an error: false
/// when the full reader has to look at it (and say what is wrong). Lists of numbers (a map's
/// cells) are read so.
bool TryReadPlain(const nlohmann::json& j, bool& out);
bool TryReadPlain(const nlohmann::json& j, int& out);
bool TryReadPlain(const nlohmann::json& j, float& out);
template <class T>
bool TryReadPlain(const nlohmann::json&, T&) {
  return false;
}

std::string JsonTypeName(const nlohmann::json& j);
/// Throws a ContentError naming the field unless min <= value <= max.
void CheckRange(double value, double min, double max, const FieldContext& ctx);

/// Bounds that many authored numbers share. Every number is read with its range (see
/// FieldReader::Field); a field's own bound stands beside its Describe.
namespace bounds {
/// A position, offset or size: world units, or canvas units of a 1920x1080 reference.
inline constexpr double kCoordinate = 1e6;
/// A duration or a wait, in seconds.
inline constexpr double kSeconds = 3600;
/// An angle in degrees (key frames turn several times round).
inline constexpr double kDegrees = 36000;
/// A drawing order among siblings, sprites or canvases.
inline constexpr double kOrder = 1e6;
/// Points won at once, and a score (the ranking board keeps scores up to this).
inline constexpr double kScore = 1e8;
/// A speed, push or force: world units a second, or the game's authored stage speeds.
inline constexpr double kSpeed = 1e4;
/// A factor applied to a speed, a score or a push.
inline constexpr double kFactor = 1000;
}  // namespace bounds

/// The numbers an authored field can hold: each is read with its range.
template <class T>
struct IsRangedNumber : std::bool_constant<std::is_same_v<T, int> || std::is_same_v<T, float> ||
                                           std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3>> {};
template <class T>
struct IsRangedNumber<std::vector<T>> : IsRangedNumber<T> {};
template <class T>
concept RangedNumber = IsRangedNumber<T>::value;

/// Throws a ContentError naming the field (and the coordinate or list index) unless every
/// number of the value lies in [min, max]. The field's name is only built for an error.
inline void CheckRanges(double value, double min, double max, const FieldContext& ctx) {
  if (!(value >= min && value <= max)) CheckRange(value, min, max, ctx);
}
inline void CheckRanges(const Vec2& v, double min, double max, const FieldContext& ctx) {
  if (!(v.x >= min && v.x <= max)) CheckRange(v.x, min, max, ctx.Index(0));
  if (!(v.y >= min && v.y <= max)) CheckRange(v.y, min, max, ctx.Index(1));
}
inline void CheckRanges(const Vec3& v, double min, double max, const FieldContext& ctx) {
  CheckRanges(Vec2{v.x, v.y}, min, max, ctx);
  if (!(v.z >= min && v.z <= max)) CheckRange(v.z, min, max, ctx.Index(2));
}
template <class T>
void CheckRanges(const std::vector<T>& values, double min, double max, const FieldContext& ctx) {
  for (size_t i = 0; i < values.size(); ++i) {
    const T& v = values[i];
    if constexpr (std::is_arithmetic_v<T>) {
      if (v >= min && v <= max) continue;
    }
    CheckRanges(v, min, max, ctx.Index(i));
  }
}

template <NamedEnum E>
void ReadValue(const nlohmann::json& j, E& out, const FieldContext& ctx) {
  if (!j.is_string()) ctx.Fail("expected the name of a value, got " + JsonTypeName(j));
  const auto name = j.get<std::string>();
  std::string known;
  for (const auto& [n, v] : EnumNames<E>::values) {
    if (n == name) {
      out = v;
      return;
    }
    known += (known.empty() ? "" : ", ") + std::string(n);
  }
  ctx.Fail("unknown value \"" + name + "\" (one of: " + known + ")");
}

template <class T>
void ReadValue(const nlohmann::json& j, std::vector<T>& out, const FieldContext& ctx) {
  if (!j.is_array()) ctx.Fail("expected a list, got " + JsonTypeName(j));
  std::vector<T> values(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    if (!TryReadPlain(j[i], values[i])) ReadValue(j[i], values[i], ctx.Index(i));
  }
  out = std::move(values);
}

/// Reads a data asset (data/<path>.json) once; later reads of the same path share it.
using DataParser =
    std::function<std::shared_ptr<const void>(const nlohmann::json&, const FieldContext&)>;
std::shared_ptr<const void> LoadDataAsset(const FieldContext& ctx, const std::string& path,
                                          std::type_index type, const DataParser& parse);

/// A reference to a read-only data asset of type T (a record with Describe), authored as its
/// path ("Stage/GameStageSettingData"). The asset is read with the file that names it.
template <class T>
class DataRef {
 public:
  DataRef() = default;
  DataRef(std::string path, std::shared_ptr<const T> target)
      : path(std::move(path)), target(std::move(target)) {}
  const T* Get() const { return target.get(); }
  const T* operator->() const { return target.get(); }
  explicit operator bool() const { return target != nullptr; }
  const std::string& Path() const { return path; }

 private:
  std::string path;
  std::shared_ptr<const T> target;
};

template <class T>
void ReadValue(const nlohmann::json& j, DataRef<T>& out, const FieldContext& ctx);

/// A plain record with its own Describe, authored as a JSON object.
template <class T>
requires(!std::is_base_of_v<Component, T> && requires(T & t, FieldReader& f) {
  t.Describe(f);
}) void ReadValue(const nlohmann::json& j, T& out, const FieldContext& ctx);

/// A reference to a component: "Path/To/Object#TypeName" ("#TypeName" for the root itself).
template <class T>
requires std::is_base_of_v<Component, T>
void ReadValue(const nlohmann::json& j, Handle<T>& out, const FieldContext& ctx) {
  if (!j.is_string()) ctx.Fail("expected a reference \"path#Type\", got " + JsonTypeName(j));
  const auto text = j.get<std::string>();
  const auto hash = text.find('#');
  if (hash == std::string::npos || hash + 1 == text.size()) {
    ctx.Fail("expected a reference \"path#Type\", got \"" + text + "\"");
  }
  out = Handle<T>();
  if (!ctx.references) return;
  Handle<T>* slot = &out;
  ctx.references->push_back(
      {text.substr(0, hash), text.substr(hash + 1), ctx.field, [slot](Object*, Component* c) {
         T* typed = dynamic_cast<T*>(c);
         if (!typed) return false;
         *slot = Handle<T>(typed);
         return true;
       }});
}

/// A colour as authored: "#rrggbbaa".
std::string ColorText(const Color& c);

/// One authored field as a Describe reads it, for guides: its name, what it takes, its range,
/// the value it holds before anything is authored (for plain values; null otherwise) and what
/// it does, in a designer's words (empty when Describe does not say).
struct FieldInfo {
  std::string name;
  std::string kind;
  std::optional<double> min;
  std::optional<double> max;
  nlohmann::json value;
  std::string means;
};

/// What an authored value of type T is, in a guide's words ("whole number", "list of text").
template <class T>
struct FieldKind {
  static std::string Name() {
    if constexpr (std::is_same_v<T, bool>) {
      return "true or false";
    } else if constexpr (std::is_same_v<T, int>) {
      return "whole number";
    } else if constexpr (std::is_same_v<T, float>) {
      return "number";
    } else if constexpr (std::is_same_v<T, std::string>) {
      return "text";
    } else if constexpr (std::is_same_v<T, Vec2>) {
      return "[x, y]";
    } else if constexpr (std::is_same_v<T, Vec3>) {
      return "[x, y, z]";
    } else if constexpr (std::is_same_v<T, Color>) {
      return "colour";
    } else if constexpr (std::is_same_v<T, TemplateRef>) {
      return "template";
    } else if constexpr (std::is_same_v<T, Handle<Object>>) {
      return "object of the template";
    } else if constexpr (NamedEnum<T>) {
      std::string names;
      for (const auto& [n, v] : EnumNames<T>::values)
        names += (names.empty() ? "" : ", ") + std::string(n);
      return "one of: " + names;
    } else {
      return "record";
    }
  }
  /// The value as authored JSON, for plain values; null otherwise.
  static nlohmann::json Value(const T& v) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                  std::is_same_v<T, std::string>) {
      return v;
    } else if constexpr (std::is_same_v<T, Vec2>) {
      return {v.x, v.y};
    } else if constexpr (std::is_same_v<T, Vec3>) {
      return {v.x, v.y, v.z};
    } else if constexpr (std::is_same_v<T, Color>) {
      return ColorText(v);
    } else if constexpr (NamedEnum<T>) {
      return std::string(EnumName(v));
    } else if constexpr (std::is_same_v<T, TemplateRef>) {
      return v.Path().empty() ? nlohmann::json() : nlohmann::json(v.Path());
    } else {
      return nullptr;
    }
  }
};
template <class T>
struct FieldKind<std::vector<T>> {
  static std::string Name() { return "list of " + FieldKind<T>::Name(); }
  static nlohmann::json Value(const std::vector<T>& v) {
    nlohmann::json list = nlohmann::json::array();
    for (const T& item : v) list.push_back(FieldKind<T>::Value(item));
    return list;
  }
};
template <class T>
struct FieldKind<Handle<T>> {
  static std::string Name() { return "component of the template"; }
  static nlohmann::json Value(const Handle<T>&) { return nullptr; }
};
template <class T>
struct FieldKind<DataRef<T>> {
  static std::string Name() { return "data asset"; }
  static nlohmann::json Value(const DataRef<T>& v) {
    return v.Path().empty() ? nlohmann::json() : nlohmann::json(v.Path());
  }
};

/// Reads one component's authored fields from its JSON object. Every key must be read by the
/// component's Describe; an unknown key is an error, so is a value of the wrong type.
class FieldReader final {
 public:
  FieldReader(const nlohmann::json& fields, FieldContext context);
  /// A reader that reads nothing and lists each field that Describe names, with what it takes,
  /// its range and its value then (the default), for guides.
  explicit FieldReader(std::vector<FieldInfo>& listing);

  /// Reads the field when it is authored; otherwise the value keeps its default.
  template <class T>
  requires(!RangedNumber<T>) void Field(std::string_view name, T& value) {
    if (listing) {
      listing->push_back(
          {std::string(name), FieldKind<T>::Name(), {}, {}, FieldKind<T>::Value(value), {}});
      return;
    }
    auto it = fields.find(name);
    used.insert(std::string(name));
    if (it == fields.end()) return;
    ReadValue(*it, value, context.At(name));
  }

  /// A number is read with its range: Field(name, value, min, max). A modded file must not
  /// give a jump count of -1 or a size of 1e30 to code that never expected one.
  template <RangedNumber T>
  void Field(std::string_view name, T& value) = delete;

  /// Reads a number (a vector: each coordinate; a list: each entry) that must lie in
  /// [min, max]. A value outside is an error naming the field; an unauthored value keeps its
  /// default.
  template <RangedNumber T>
  void Field(std::string_view name, T& value, double min, double max) {
    if (listing) {
      listing->push_back(
          {std::string(name), FieldKind<T>::Name(), min, max, FieldKind<T>::Value(value), {}});
      return;
    }
    auto it = fields.find(name);
    used.insert(std::string(name));
    if (it == fields.end()) return;
    const FieldContext at = context.At(name);
    T read{};
    ReadValue(*it, read, at);
    CheckRanges(read, min, max, at);
    value = std::move(read);
  }

  /// Reads the name of a picture under pictures/ ("" for none). A picture that is not there is
  /// an error naming the field (and the pictures beside it) when the content is loaded, not
  /// when it is first drawn.
  void Picture(std::string_view name, std::string& value);
  void Picture(std::string_view name, std::vector<std::string>& values);

  /// What the field named last does, in a designer's words with its units ("seconds a round
  /// takes"), for guides; reading ignores it.
  void Means(std::string_view what) {
    if (listing && !listing->empty()) listing->back().means = what;
  }

  /// An error naming the field, for rules that join fields (a grid's size and its cells).
  [[noreturn]] void Fail(std::string_view name, const std::string& what) const {
    context.At(name).Fail(what);
  }

  /// Throws for any key that Describe did not read.
  void CheckAllRead() const;

 private:
  const nlohmann::json& fields;
  FieldContext context;
  std::set<std::string, std::less<>> used;
  std::vector<FieldInfo>* listing = nullptr;
};

template <class T>
void ReadValue(const nlohmann::json& j, DataRef<T>& out, const FieldContext& ctx) {
  if (j.is_null()) {
    out = DataRef<T>();
    return;
  }
  if (!j.is_string()) ctx.Fail("expected the path of a data asset, got " + JsonTypeName(j));
  const auto path = j.get<std::string>();
  if (!ctx.templates) {
    out = DataRef<T>(path, nullptr);
    return;
  }
  auto asset =
      LoadDataAsset(ctx, path, typeid(T), [](const nlohmann::json& data, const FieldContext& c) {
        auto value = std::make_shared<T>();
        ReadValue(data, *value, c);
        return std::shared_ptr<const void>(std::move(value));
      });
  out = DataRef<T>(path, std::static_pointer_cast<const T>(asset));
}

template <class T>
requires(!std::is_base_of_v<Component, T> && requires(T & t, FieldReader& f) {
  t.Describe(f);
}) void ReadValue(const nlohmann::json& j, T& out, const FieldContext& ctx) {
  if (!j.is_object()) ctx.Fail("expected an object, got " + JsonTypeName(j));
  // Read in place: references inside the record point at its fields.
  out = T{};
  FieldReader reader(j, ctx);
  out.Describe(reader);
  reader.CheckAllRead();
}

}  // namespace miro
