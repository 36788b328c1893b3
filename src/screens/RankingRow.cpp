/*
 * Fills one row of a list, either with an entry or as a gap. Both methods write to the same band
 * and labels and replace what the other left, so a row can be reused in any order. A handle that
 * gives nothing is skipped and the rest is still drawn.
 */
#include "screens/RankingRow.h"

#include <fmt/format.h>

#include "platform/core/Fields.h"
#include "platform/net/RankingStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

void RankingRow::Describe(miro::FieldReader& f) {
  f.Field("band", band);
  f.Field("rankText", rankText);
  f.Field("nameText", nameText);
  f.Field("scoreText", scoreText);
  f.Field("evenColor", evenColor);
  f.Field("oddColor", oddColor);
  f.Field("ownColor", ownColor);
  f.Field("nearColor", nearColor);
  f.Field("textColor", textColor);
  f.Field("ownTextColor", ownTextColor);
}

void RankingRow::Show(const miro::RankingEntry& entry, Mark mark, int index) {
  // The mark outranks the stripes: with no mark, index 3 takes oddColor and index 4 evenColor.
  if (miro::Image* b = band.Get()) {
    b->color = mark == Mark::Own    ? ownColor
               : mark == Mark::Near ? nearColor
               : index % 2          ? oddColor
                                    : evenColor;
  }
  const miro::Color ink = mark == Mark::Own ? ownTextColor : textColor;
  const std::pair<miro::Handle<miro::Text>*, std::string> labels[] = {
      {&rankText, fmt::format("{0}", entry.rank)},
      {&nameText, entry.name},
      {&scoreText, fmt::format("{0}", entry.score)}};
  for (const auto& [label, text] : labels) {
    if (miro::Text* t = label->Get()) {
      t->SetText(text);
      t->color = ink;
    }
  }
}

void RankingRow::ShowGap() {
  // Alpha 0 hides the band; the next Show assigns a whole colour, so it comes back.
  if (miro::Image* b = band.Get()) b->color = miro::Color{1, 1, 1, 0};
  if (miro::Text* t = rankText.Get()) t->SetText("");
  if (miro::Text* t = nameText.Get()) {
    t->SetText("・・・");
    t->color = textColor;
  }
  if (miro::Text* t = scoreText.Get()) t->SetText("");
}
