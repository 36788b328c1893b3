/*
 * Turns the live objects into one JSON tree, recursing from the roots, under the frame number,
 * scene and pause state. An object being destroyed is left out with everything below it. UI and
 * mixer keys appear just on objects with those components, so a reader must test for them.
 */
#include "app/Dump.h"

#include <cmath>

#include "platform/audio/AudioComponents.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace {

nlohmann::json DumpObject(const miro::Runtime& rt, const miro::Object& o) {
  const miro::Vec3 p = o.Position();
  // Made an array explicitly, so that an empty list dumps as [] and not null.
  nlohmann::json components = nlohmann::json::array();
  for (const auto& c : o.Components()) components.push_back(c->TypeName());
  nlohmann::json children = nlohmann::json::array();
  for (const miro::Object* child : o.Children()) {
    if (!child->IsDestroying()) children.push_back(DumpObject(rt, *child));
  }
  // The JSON library reads a list of pairs that start with a string as an object; the three
  // position numbers therefore become an array.
  nlohmann::json out = {{"name", o.Name()},
                        {"active", o.ActiveSelf()},
                        {"layer", rt.Settings().LayerName(o.Layer())},
                        {"tag", o.Tag()},
                        {"position", {p.x, p.y, p.z}},
                        {"components", components}};
  // UI elements: where they are on the screen (pixels from the top left) and whether they show.
  if (const miro::RectTransform* rect = o.GetComponent<miro::RectTransform>()) {
    const miro::Rect r = rect->ScreenRect();
    // Rounds to hundredths of a pixel: 12.346 becomes about 12.35.
    auto round = [](float v) { return std::round(v * 100) / 100; };
    out["rect"] = {round(r.x), round(r.y), round(r.width), round(r.height)};
    out["shown"] = miro::IsShown(*rect);
  }
  if (const miro::Text* text = o.GetComponent<miro::Text>()) {
    out["text"] = text->text;
    // The key is absent while the drawn size is zero.
    if (text->DrawnPixelSize() > 0) out["fontPx"] = text->DrawnPixelSize();
  }
  if (const miro::Button* button = o.GetComponent<miro::Button>())
    out["interactable"] = button->IsInteractable();
  if (const miro::Slider* slider = o.GetComponent<miro::Slider>()) out["value"] = slider->Value();
  // A mixer: the gains its groups play at now, in decibels, by parameter name.
  if (const miro::AudioMixer* mixer = o.GetComponent<miro::AudioMixer>()) {
    // Starts as an object, so a mixer without parameters gives {} and not null.
    nlohmann::json gains = nlohmann::json::object();
    for (const auto& [parameter, decibel] : mixer->ExposedParameters()) gains[parameter] = decibel;
    out["mixer"] = gains;
  }
  out["children"] = children;
  return out;
}

}  // namespace

nlohmann::json DumpObjects(const miro::Runtime& rt) {
  nlohmann::json objects = nlohmann::json::array();
  for (const miro::Object* root : rt.RootObjects()) {
    if (!root->IsDestroying()) objects.push_back(DumpObject(rt, *root));
  }
  return {{"frame", rt.FrameCount()},
          {"scene", rt.SceneName()},
          {"paused", rt.Paused()},
          {"objects", objects}};
}
