#include "app/Dump.h"

namespace {

nlohmann::json DumpObject(const miro::Runtime& rt, const miro::Object& o) {
  const miro::Vec3 p = o.Position();
  nlohmann::json components = nlohmann::json::array();
  for (const auto& c : o.Components()) components.push_back(c->TypeName());
  nlohmann::json children = nlohmann::json::array();
  for (const miro::Object* child : o.Children()) {
    if (!child->IsDestroying()) children.push_back(DumpObject(rt, *child));
  }
  return {{"name", o.Name()},
          {"active", o.ActiveSelf()},
          {"layer", rt.Settings().LayerName(o.Layer())},
          {"tag", o.Tag()},
          {"position", {p.x, p.y, p.z}},
          {"components", components},
          {"children", children}};
}

}  // namespace

nlohmann::json DumpObjects(const miro::Runtime& rt) {
  nlohmann::json objects = nlohmann::json::array();
  for (const miro::Object* root : rt.RootObjects()) {
    if (!root->IsDestroying()) objects.push_back(DumpObject(rt, *root));
  }
  return {{"frame", rt.FrameCount()}, {"scene", rt.SceneName()}, {"objects", objects}};
}
