/*
 * Scales the opacity of a whole tree of graphics while keeping their differences. Collect walks
 * the object and its children and stores the current alphas; Apply then writes stored alpha times
 * group alpha, so Collect has to run first.
 */
#include "screens/GroupAlpha.h"

#include "platform/core/Object.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

void GroupAlpha::Collect(miro::Object& root) {
  parts.clear();
  collect(root);
}

void GroupAlpha::collect(miro::Object& o) {
  for (miro::Graphic* g : o.GetComponents<miro::Graphic>()) {
    Part part{miro::Handle<miro::Graphic>(g), {}, g->color.a};
    if (auto* t = dynamic_cast<miro::Text*>(g)) {
      part.text = miro::Handle<miro::Text>(t);
      part.outline = t->outlineColor.a;
      part.shadow = t->shadowColor.a;
    }
    parts.push_back(part);
  }
  for (miro::Object* child : o.Children()) collect(*child);
}

void GroupAlpha::Apply(float alpha) const {
  for (const Part& p : parts) {
    // Computed from the stored value, so repeated calls do not add up: 0.8 at half is 0.4, and
    // Apply(1) brings back 0.8.
    if (miro::Graphic* g = p.graphic.Get()) g->color.a = p.color * alpha;
    if (miro::Text* t = p.text.Get()) {
      t->outlineColor.a = p.outline * alpha;
      t->shadowColor.a = p.shadow * alpha;
    }
  }
}
