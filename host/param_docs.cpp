/*
 * Holds the hand-written descriptions of the parameters and prints them, joined with the plug-in's
 * live parameter list, as a Markdown page. ParametersMarkdown walks the plug-in's parameters in
 * index order, opens a new table where a run of parameters begins, and writes one row for each.
 * Kind, default and range are read from the parameter itself; the styles and the explanation come
 * from the table here, looked up by internal name. The order of that table therefore has no effect
 * on the page.
 */
#include "param_docs.h"

#include <cstdio>

#include "param.h"
#include "plugin.h"

namespace host {

namespace {

constexpr std::string_view kEvery = "every Style";
// This list and the next are separate strings: a look added to one does not appear in the other.
constexpr std::string_view kBoxes = "Surveillance, Crowd Color";
constexpr std::string_view kTextLabels = "Surveillance, Crowd Color, Face Card";

// The first field must equal the parameter's internal name, case and underscores included; the
// second is printed in the Styles column and the third as the explanation. If a name stood here
// twice, lookups would find the first entry. Keep each text free of line breaks, since a Markdown
// table row ends at one; a '|' is fine, because Cell escapes it.
constexpr ParamDoc kDocs[] = {
    // The face effect's own parameters.
    {"Style", kEvery, "The look drawn over the faces: one of the eleven overlays."},
    {"Palette", kBoxes, "Colours of the duotone picture, the boxes and the labels."},
    {"Tint", "Surveillance, Crowd Color, Panels, Eye Band, Mesh, Face Card",
     "How far the picture is turned into the look's colours (0: the picture's own)."},
    {"Face_Pop", "Surveillance, Crowd Color, Face Card", "How much faces stand out from the toned-down picture."},
    {"Line_Width", "Surveillance, Crowd Color, Eye Clone, Circuit, Panels, Measure, Face Card",
     "Width of boxes, outlines and traces, in output pixels."},
    {"Labels", "Surveillance, Crowd Color, Eye Clone, Panels, Feature Hack, Face Card",
     "Shows the labels, numbers and tags (Feature Hack: also its brackets and landmark dots)."},
    {"Label_Size", "Surveillance, Crowd Color, Eye Clone, Panels, Measure, Face Card", "Size of labels and tags."},
    {"Box_Pad", kEvery, "Margin added around each found face, as a fraction of its size."},
    {"Min_Confidence", kEvery, "Detector score a face needs to be followed; lower finds more faces and more mistakes."},
    {"Max_Box_Size", kEvery, "Faces wider or taller than this fraction of the picture are ignored."},
    {"Smooth", kEvery, "Steadiness of the boxes: 0 follows each detection at once, 1 glides slowly."},
    {"Scan", kBoxes, "Brightness of the scan line sweeping each face box."},
    {"Scanlines", "Surveillance, Crowd Color, Face Card", "Darkening of every other output row, like a monitor."},
    {"Grain", "Surveillance, Crowd Color, Eye Clone, Mesh", "Film grain over the toned picture, new every frame."},
    {"Clones", "Eye Clone", "Number of eye clones per face (0 to 40)."},
    {"Clone_Rate", "Eye Clone, Measure", "How often per second clones (and Measure's quads) jump to new places; 0 never."},
    {"Band_Length", "Eye Band", "How far the eye band streaks out sideways."},
    {"Detection", kEvery,
     "Width the frame is reduced to for face finding: larger finds smaller faces and costs more detector time."},
    {"Strict_Faces", kEvery,
     "Keeps only detections whose eyes, nose and mouth sit like a face's; small faces (under 4 % of the width) "
     "then need a lower score."},
    {"Font", kTextLabels, "Font of the labels and card names: the pixel font, the built-in fonts, installed fonts."},
    {"Names", kTextLabels,
     "Names for the labels, separated by commas, | or line breaks; given to faces in the order they are first "
     "labelled, over again when there are more faces."},
    {"Label_Mode", kTextLabels, "What a label says: tag and score, a name, a name with score or position, or position."},
    {"Text_Zoom", kBoxes, "Slow breathing zoom of the label text."},
    {"Text_Sway", kBoxes, "Sideways sway and tilt of the label text."},
    {"Text_Noise", "Surveillance, Crowd Color, Face Card", "Glitches in the label text: torn rows, split colours, flicker."},
    {"Jaw", "Feature Hack", "Opacity of the black jaw under the eyes and mouth."},
    {"Zoom", "Feature Hack", "Size and magnification of the eye and mouth cut-outs."},
    {"Offset", "Feature Hack", "How far the cut-outs are pushed off their places."},
    {"Slices", "Feature Hack", "Share of faces cut into sideways-shifted slices, chosen anew every half second."},
    {"Veil_Width", "Flower Veil", "Width of the blossom band, in eye distances from its centre."},
    {"Veil_Height", "Flower Veil", "Height of the blossom band, in eye distances from its centre."},
    {"Bloom_Size", "Flower Veil", "Size of the blossoms."},
    {"Density", "Flower Veil", "How densely the band is filled with blossoms; 0 draws none."},
    {"Card_Size", "Face Card", "Size of the ID cards relative to the faces."},
    {"Card_Aspect", "Face Card", "Width to height of the cards."},
    {"Card_Tilt", "Face Card", "How much a card tilts with its face."},
    {"Card_Zoom", "Face Card", "Magnification of the face inside its card."},
    {"Background", "Face Card", "Opacity of the picture around the cards (0: only the cards are drawn)."},
    {"Card_Spacing", "Face Card", "How far cards of neighbouring faces are pushed apart so they do not overlap."},
    // The logo.
    {"Logo", kEvery,
     "A PNG, JPEG, BMP, GIF or TGA picture to show; empty: logo.png or logo.jpg from the OrvelFX user folder."},
    {"Logo_Place", kEvery,
     "Where the logo goes: off, in front of the labels and card names (With Text), a corner or the centre."},
    {"Logo_Size", kEvery, "Size of the logo."},
    {"Logo_X", kEvery, "Horizontal shift of the logo, as a fraction of the picture."},
    {"Logo_Y", kEvery, "Vertical shift of the logo, as a fraction of the picture."},
    {"Logo_Opacity", kEvery, "Opacity of the logo."},
    // The framework every OrvelFX effect shares.
    {"Motion_Mode", kEvery, "Motion: the look shows only where the picture moves, with trails."},
    {"Motion", kEvery, "With Motion Mode on: how much still parts go back to the plain picture."},
    {"Motion_Sens", kEvery, "With Motion Mode on: how little movement counts as movement."},
    {"Motion_Decay", kEvery, "With Motion Mode on: how long motion trails last."},
    {"Studio_3D", kEvery, "Pseudo-3D relighting: relief, edge light and shadow from the person's shape and motion."},
    {"Debris", kEvery, "Amount of pieces thrown off the moving outline of the person (with a Material)."},
    {"Collide", kEvery, "How much debris bounces off the body and the picture's edges."},
    {"Ground", kEvery, "Debris lands on the bottom edge (1) or falls out of the picture (0)."},
    {"Material", kEvery,
     "What debris is made of (None: no debris; Auto: this effect's own, Digital); each falls, flows or glows its way."},
    {"Edge_Smooth", kEvery, "Steadies the person mask's edges over time."},
    {"Inertia", kEvery, "How much the look lags behind and springs after the moving body."},
    {"Scope", kEvery, "Full Frame: the whole picture; Person: the look and physics only on the person mask."},
    {"Mask_Source", kEvery,
     "Where the person mask comes from: the input's alpha (cut out upstream, e.g. by Mattekin) or a luma key."},
    {"Luma_Key", kEvery, "With Mask Source Luma Key: brightness above which the picture counts as the person."},
    {"Render_Scale", kEvery, "Resolution of the effect's main pass: Auto (by output size), full, 75 % or 50 %."},
};

// %g keeps six significant digits and drops trailing zeros, so 1 prints as "1" and 0.1f as "0.1"
// instead of 0.100000001. The longest results, such as "-1.17549e-38", fit the buffer easily.
std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(v));
  return text;
}

// Types without a case of their own are reported as numbers, and RangeOf likewise gives them a
// minimum and maximum. A new non-numeric type needs a case in both, and a look at DefaultOf.
std::string KindOf(const ffglqs::Param& p) {
  switch (p.GetType()) {
    case ffgl::FF_TYPE_BOOLEAN: return "on/off";
    case ffgl::FF_TYPE_OPTION: return "option";
    case ffgl::FF_TYPE_TEXT: return "text";
    case ffgl::FF_TYPE_FILE: return "file";
    default: return "number";
  }
}

// Text is tested first, because such a parameter keeps its default as a string and not in
// GetDefault(). The quotes tell a real default from the bare word "(empty)", which stands for no
// text.
std::string DefaultOf(const ffglqs::Param& p) {
  if (p.HasText()) return p.GetDefaultText().empty() ? "(empty)" : "\"" + p.GetDefaultText() + "\"";
  if (p.GetType() == ffgl::FF_TYPE_BOOLEAN) return p.GetDefault() != 0.f ? "on" : "off";
  const auto& entries = p.GetElements();
  // An option's default is stored as a float that serves as an index into its entries: 1 with the
  // entries A and B gives "B" in quotes. An index past the end falls through and is printed as a
  // plain number.
  const size_t i = size_t(p.GetDefault());
  if (p.GetType() == ffgl::FF_TYPE_OPTION && i < entries.size()) return "\"" + entries[i] + "\"";
  return Number(p.GetDefault());
}

// What the range column says depends on the kind: nothing for switches and text, the extensions
// for a file, the quoted entries for an option, and "0 to 40" style limits for the rest.
std::string RangeOf(const ffglqs::Param& p) {
  switch (p.GetType()) {
    case ffgl::FF_TYPE_BOOLEAN:
    case ffgl::FF_TYPE_TEXT: return "";
    case ffgl::FF_TYPE_FILE: {
      std::string list;
      // The separator goes in front of an item once the list has something in it, so there is none
      // at either end.
      for (const std::string& e : p.GetExtensions()) list += (list.empty() ? "" : ", ") + e;
      return list;
    }
    // Font gets a fixed phrase, as listing its entries would make the page differ from one machine
    // to another.
    case ffgl::FF_TYPE_OPTION: {
      // The font list is the machine's: the pixel font and the built-in fonts, then installed ones.
      if (p.GetName() == "Font") return "the fonts found where the plug-in runs";
      std::string list;
      for (const std::string& e : p.GetElements()) list += (list.empty() ? "" : ", ") + ("\"" + e + "\"");
      return list;
    }
    default: return Number(p.GetRange().min) + " to " + Number(p.GetRange().max);
  }
}

// A table cell: a '|' in the text would end it.
std::string Cell(std::string_view text) {
  std::string cell;
  // For example, "commas, | or line breaks" in the description of Names comes out as "commas, \|
  // or line breaks". Both branches build a std::string so that the conditional has one type.
  for (char c : text) cell += c == '|' ? std::string("\\|") : std::string(1, c);
  return cell;
}

// Titles of the runs of parameters the host lists without a group.
std::string SectionTitle(const ffglqs::Param& first) {
  if (!first.GetGroup().empty()) return "Group \"" + first.GetGroup() + "\"";
  if (first.GetName() == "Style") return "The face effect";
  if (first.GetName() == "Motion_Mode") return "Shared by every OrvelFX effect";
  return "Without a group";
}

}  // namespace

// The span views a table with static storage, so it and the entries it leads to stay valid for the
// whole run of the program.
std::span<const ParamDoc> ParamDocs() { return kDocs; }

// Exact, case-sensitive search from the top. The result is null for an undocumented name, so
// callers have to test it; otherwise it points into the static table and is not to be freed.
const ParamDoc* FindParamDoc(std::string_view name) {
  for (const ParamDoc& d : kDocs)
    if (d.name == name) return &d;
  return nullptr;
}

std::string ParametersMarkdown(const ffglqs::Plugin& plugin) {
  // This introduction is part of the generated page, so rewording it changes the output just as
  // editing a description does.
  std::string md =
      "# Parameters\n\n"
      "Every parameter of the plug-in, in the order hosts list them, under the name the host shows.\n"
      "Made by `build/host/glintmask-param-docs > docs/parameters.md` from the plug-in's own parameter list\n"
      "and the descriptions in `host/param_docs.cpp`; a test fails when the two drift apart.\n"
      "\"Styles\" names the looks the parameter changes. \"Index\" is the parameter's number as hosts and the\n"
      "FFGL interface count it, from 0; \"Name\" is the name hosts show when they do not ask for display names\n"
      "(and the name `glintmask-run --set` takes).\n";
  // A start value unlike the empty string, so that an ungrouped first parameter also counts as a
  // change of group. Starting from "" would print its row with no heading or table above it.
  std::string group = "\x01";
  for (size_t i = 0; i < plugin.GetParamCount(); ++i) {
    const ffglqs::Param& p = *plugin.GetParam(i);
    // A run begins where the group differs from the previous parameter's. Motion_Mode without a
    // group also begins one, since ungrouped parameters just before it would otherwise share its
    // table: "" equals "", and the first test sees no change. Only neighbours are compared, so a
    // group that comes back later gets a second section.
    const bool starts_run = p.GetGroup() != group || (p.GetGroup().empty() && p.GetName() == "Motion_Mode");
    if (starts_run) {
      group = p.GetGroup();
      // The blank line ahead of the header lets Markdown see a table. Header, dashes and the row
      // built below each have eight cells in the same order; a column added to one must be added
      // to all three.
      md += "\n## " + SectionTitle(p) +
            "\n\n| Index | Parameter | Name | Kind | Default | Range or entries | Styles | What it does |\n"
            "|---|---|---|---|---|---|---|---|\n";
    }
    // The lookup goes by internal name, not by the name shown, so changing a display name does not
    // lose the description.
    const ParamDoc* doc = FindParamDoc(p.GetName());
    const std::string shown = p.GetDisplayName().empty() ? p.GetName() : p.GetDisplayName();
    // A parameter with no entry in the table still gets its row, with "?" for the styles and "(no
    // description)" as the text, which keeps the page complete and the gap visible. The internal
    // name goes in without Cell, so it must not contain a '|'; KindOf returns fixed words that
    // need no escaping.
    md += "| " + std::to_string(i) + " | " + Cell(shown) + " | `" + p.GetName() + "` | " + KindOf(p) + " | " +
          Cell(DefaultOf(p)) + " | " + Cell(RangeOf(p)) + " | " + Cell(doc ? doc->styles : "?") + " | " +
          Cell(doc ? doc->text : "(no description)") + " |\n";
  }
  return md;
}

}  // namespace host
