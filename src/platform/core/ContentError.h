#pragma once

#include <stdexcept>
#include <string>

namespace miro {

/// Bad authored content: a file that cannot be read, malformed JSON, an unknown component type,
/// an unknown or mistyped field, a reference that does not resolve. The message names the file
/// and the field. Raised at load and caught where loading starts, which reports it.
class ContentError final : public std::runtime_error {
 public:
  ContentError(const std::string& file, const std::string& field, const std::string& what)
      : std::runtime_error(file + (field.empty() ? "" : ": " + field) + ": " + what),
        fileName(file),
        fieldName(field),
        problem(what) {}

  const std::string& File() const { return fileName; }
  const std::string& Field() const { return fieldName; }
  /// What is wrong, without the file and the field.
  const std::string& Problem() const { return problem; }

 private:
  std::string fileName;
  std::string fieldName;
  std::string problem;
};

}  // namespace miro
