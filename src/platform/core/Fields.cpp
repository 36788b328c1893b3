/*
 * Turns authored JSON into typed values and reports what does not fit as a ContentError carrying
 * the file and the field's path. A FieldReader looks up each named field, records the name, and
 * passes the value to the ReadValue overload of its type, with a context extended by At or Index.
 * CheckAllRead comes last and refuses keys that no one asked for. Templates and data assets are
 * loaded through the context's source while reading, whereas object references are only queued, to
 * be filled in once the objects exist.
 */
#include "platform/core/Fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <sstream>

#include "platform/core/Object.h"

namespace miro {
namespace {
// A listing reader has no JSON, yet its reference member must bind to something that outlives it.
const nlohmann::json kNoFields = nlohmann::json::object();
}  // namespace

std::string TemplateRef::Name() const {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Paths grow by copying: "stage" then At("speed") gives "stage.speed", and Index(2) on that gives
// "stage.speed[2]".
FieldContext FieldContext::At(std::string_view sub) const {
  FieldContext c = *this;
  c.field = field.empty() ? std::string(sub) : field + "." + std::string(sub);
  return c;
}

FieldContext FieldContext::Index(size_t i) const {
  FieldContext c = *this;
  c.field = field + "[" + std::to_string(i) + "]";
  return c;
}

std::string ColorText(const Color& c) {
  // Clamping keeps each channel to two hex digits, so '#', eight digits and the terminator fill
  // the buffer exactly; 0.5 becomes 127.5, rounds to 128 and prints as 80.
  auto byte = [](float v) {
    return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
  };
  char text[10];
  std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  return text;
}

std::string JsonTypeName(const nlohmann::json& j) {
  // Integers also pass is_number, so they must be tested first.
  if (j.is_number_integer()) return "an integer";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a string";
  if (j.is_boolean()) return "true/false";
  if (j.is_array()) return "a list";
  if (j.is_object()) return "an object";
  return "null";
}

bool TryReadPlain(const nlohmann::json& j, bool& out) {
  if (!j.is_boolean()) return false;
  out = j.get<bool>();
  return true;
}

bool TryReadPlain(const nlohmann::json& j, int& out) {
  // 3.0 is stored as a floating-point number and fails here, although its value is whole.
  if (!j.is_number_integer()) return false;
  if (j.is_number_unsigned() ? j.get<uint64_t>() > uint64_t{INT32_MAX}
                             : (j.get<int64_t>() < INT32_MIN || j.get<int64_t>() > INT32_MAX)) {
    return false;
  }
  out = static_cast<int>(j.get<int64_t>());
  return true;
}

bool TryReadPlain(const nlohmann::json& j, float& out) {
  if (!j.is_number()) return false;
  const double v = j.get<double>();
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(v);
  return true;
}

void ReadValue(const nlohmann::json& j, bool& out, const FieldContext& ctx) {
  if (!j.is_boolean()) ctx.Fail("expected true or false, got " + JsonTypeName(j));
  out = j.get<bool>();
}

namespace {
/// A whole number as it was written (1000000000, not 1e+09); others to a float's precision.
std::string NumberText(double v) {
  std::ostringstream out;
  // The bound keeps the cast within long long. Other values get seven digits, so a float 0.1
  // widened to double prints as 0.1 without its conversion noise.
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) {
    out << static_cast<long long>(v);
  } else {
    out << std::setprecision(7) << v;
  }
  return out.str();
}
}  // namespace

void CheckRange(double value, double min, double max, const FieldContext& ctx) {
  // Both ends are allowed. NaN fails both comparisons and is reported too.
  if (value >= min && value <= max) return;
  ctx.Fail("the value " + NumberText(value) + " is out of range (" + NumberText(min) + " to " +
           NumberText(max) + ")");
}

void ReadValue(const nlohmann::json& j, int& out, const FieldContext& ctx) {
  if (!j.is_number_integer()) ctx.Fail("expected a whole number, got " + JsonTypeName(j));
  // A number above the signed 64-bit range is stored unsigned; read as signed it would wrap.
  if (j.is_number_unsigned() ? j.get<uint64_t>() > uint64_t{INT32_MAX}
                             : (j.get<int64_t>() < INT32_MIN || j.get<int64_t>() > INT32_MAX)) {
    ctx.Fail("the number " + j.dump() +
             " does not fit a whole-number field (-2147483648 to 2147483647)");
  }
  out = static_cast<int>(j.get<int64_t>());
}

void ReadValue(const nlohmann::json& j, float& out, const FieldContext& ctx) {
  if (!j.is_number()) ctx.Fail("expected a number, got " + JsonTypeName(j));
  const double v = j.get<double>();
  // Beyond the float range the value would become infinity, which nothing downstream survives.
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) {
    ctx.Fail("the number " + j.dump() + " does not fit a number field");
  }
  out = static_cast<float>(v);
}

void ReadValue(const nlohmann::json& j, std::string& out, const FieldContext& ctx) {
  if (!j.is_string()) ctx.Fail("expected a string, got " + JsonTypeName(j));
  out = j.get<std::string>();
}

namespace {
// The size is checked before anything is written, so out needs room for maxCount numbers. Entries
// missing from a shorter list keep what the caller put there. ReadValue runs only for an entry the
// plain reader refused, to raise the error with its index.
void ReadNumbers(const nlohmann::json& j, float* out, size_t minCount, size_t maxCount,
                 const FieldContext& ctx, const char* shape) {
  if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
    ctx.Fail(std::string("expected ") + shape + ", got " + JsonTypeName(j));
  }
  for (size_t i = 0; i < j.size(); ++i) {
    if (!TryReadPlain(j[i], out[i])) ReadValue(j[i], out[i], ctx.Index(i));
  }
}
}  // namespace

void ReadValue(const nlohmann::json& j, Vec2& out, const FieldContext& ctx) {
  float v[2] = {};
  ReadNumbers(j, v, 2, 2, ctx, "[x, y]");
  out = {v[0], v[1]};
}

void ReadValue(const nlohmann::json& j, Vec3& out, const FieldContext& ctx) {
  float v[3] = {};
  // With two numbers, z stays at the 0 set above.
  ReadNumbers(j, v, 2, 3, ctx, "[x, y] or [x, y, z]");
  out = {v[0], v[1], v[2]};
}

void ReadValue(const nlohmann::json& j, Color& out, const FieldContext& ctx) {
  if (j.is_string()) {
    // "#rrggbb" or "#rrggbbaa"
    const auto s = j.get<std::string>();
    // This must pass before channel runs: stoi would throw its own exception on non-hex text and
    // accept a pair with only one valid digit.
    const bool shapeOk = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                         s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
    if (!shapeOk) ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
    // For "#ff8000" the pairs at 1, 3 and 5 give 1, 128/255 (about 0.5) and 0; having no fourth
    // pair, alpha is 1.
    auto channel = [&](size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16) / 255.0f; };
    out = {channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f};
    return;
  }
  float v[4] = {1, 1, 1, 1};
  ReadNumbers(j, v, 3, 4, ctx, "a colour [r, g, b] or [r, g, b, a] with values 0..1");
  for (size_t i = 0; i < 4; ++i) CheckRanges(v[i], 0, 1, ctx.Index(i));
  out = {v[0], v[1], v[2], v[3]};
}

void ReadValue(const nlohmann::json& j, TemplateRef& out, const FieldContext& ctx) {
  if (j.is_null()) {
    out = TemplateRef();
    return;
  }
  if (!j.is_string()) ctx.Fail("expected a template path, got " + JsonTypeName(j));
  const auto path = j.get<std::string>();
  // Without a template source the path is kept but the target is null, so the reference tests
  // false.
  if (!ctx.templates) {
    out = TemplateRef(path, nullptr);
    return;
  }
  std::shared_ptr<const Template> target;
  try {
    target = ctx.templates->Load(path);
  } catch (const ContentError& e) {
    // Rethrown against the field that names the template, with the inner message kept, so the
    // error shows both places.
    ctx.Fail("the template \"" + path + "\" is bad: " + e.what());
  }
  if (!target) ctx.Fail("no template \"" + path + "\"" + ctx.templates->TemplateHint(path));
  out = TemplateRef(path, std::move(target));
}

void ReadValue(const nlohmann::json& j, Handle<Object>& out, const FieldContext& ctx) {
  if (!j.is_string()) ctx.Fail("expected an object path, got " + JsonTypeName(j));
  out = Handle<Object>();
  if (!ctx.references) return;
  // The queued callback writes through this address later, so the field must not move or be
  // destroyed before references are resolved. Until then the handle is empty.
  Handle<Object>* slot = &out;
  ctx.references->push_back({j.get<std::string>(), "", ctx.field, [slot](Object* o, Component*) {
                               *slot = Handle<Object>(o);
                               return true;
                             }});
}

// Needs ctx.templates to be set; the DataRef reader returns early when it is null.
std::shared_ptr<const void> LoadDataAsset(const FieldContext& ctx, const std::string& path,
                                          std::type_index type, const DataParser& parse) {
  try {
    return ctx.templates->LoadData(path, type, parse);
  } catch (const ContentError& e) {
    ctx.Fail("the data asset \"" + path + "\" is bad: " + e.what());
  }
}

void FieldReader::Picture(std::string_view name, std::string& value) {
  // Field marks the name as used and, when listing, adds the entry whose kind is relabelled below.
  Field(name, value);
  if (listing) {
    listing->back().kind = "picture";
    return;
  }
  // The check covers the value held now, so a default that was not authored must name an existing
  // picture as well.
  if (value.empty() || !context.templates) return;
  if (auto missing = context.templates->MissingPicture(value)) context.At(name).Fail(*missing);
}

void FieldReader::Picture(std::string_view name, std::vector<std::string>& values) {
  Field(name, values);
  if (listing) {
    listing->back().kind = "list of pictures";
    return;
  }
  if (!context.templates) return;
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i].empty()) continue;
    if (auto missing = context.templates->MissingPicture(values[i])) {
      context.At(name).Index(i).Fail(*missing);
    }
  }
}

// The JSON is held by reference and must outlive the reader.
FieldReader::FieldReader(const nlohmann::json& f, FieldContext c)
    : fields(f), context(std::move(c)) {}

FieldReader::FieldReader(std::vector<FieldInfo>& into) : fields(kNoFields), listing(&into) {}

void FieldReader::CheckAllRead() const {
  if (listing) return;
  for (const auto& [key, _] : fields.items()) {
    // "type" is accepted even though no Describe has read it.
    if (key == "type") continue;
    if (used.contains(key)) continue;
    std::string known;
    // Names are recorded even when the field is absent from the JSON, so this lists the fields
    // Describe asked for, not just the authored ones.
    for (const std::string& name : used) known += (known.empty() ? "" : ", ") + name;
    context.At(key).Fail("unknown field (the fields: " + (known.empty() ? "none" : known) + ")");
  }
}

}  // namespace miro
