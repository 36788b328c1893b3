#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"

/// Base of each scene's entry object. When the entry object is created it makes the scene's
/// managers from their templates, each at most once while its instance lives, then runs the
/// scene's own start step.
class EntryPointBase : public miro::Component {
 public:
  void Describe(miro::FieldReader& f) override;

 protected:
  virtual void onAwake() = 0;
  void OnCreate() final;

 private:
  void createManagers();

  std::vector<miro::TemplateRef> managerPrefabs;
  /// Template name to the instance made from it, shared by all entry points for the life of the
  /// process. Entries read as empty once their object is gone; they are never removed.
  static std::map<std::string, miro::Handle<miro::Object>>& managers();
};
