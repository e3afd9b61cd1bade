/*
 * Draws overlays on the faces of the input image, which a worker thread detects between GLInit and
 * GLRelease. Each frame schedules a read-back, takes any newly published faces, steps the tracker
 * and hands over to the base class. The drawing methods then select the look's program, turn the
 * tracks into arrays, labels, card offsets and tile lists, draw, and unbind. DrawMain relies on
 * the tile lists and uniforms BeforeMainDraw has set for the same frame, so that order must hold.
 */
#include "face.h"

#include <algorithm>
#include <cctype>

#include "overlay_source.h"
#include "platform/platform.h"
#include "scoped_bindings.h"
#include "shader_text.h"
#include "shaders_embedded.h"
#include "text/font_registry.h"
#include "tile_spans.h"
#include "uniform_copy.h"

namespace face {

using ffglqs::ParamBool;
using ffglqs::ParamOption;
using ffglqs::ParamRange;
using ffglqs::ParamText;

namespace {
constexpr GLuint kLabelUnit = 7;
// Also holds the clone layout table while the clone lists are being drawn.
constexpr GLuint kTileUnit = 2;
}  // namespace

// FFGL hosts address parameters by index, so the order of these calls matters. The fallbacks given
// directly to ParamValue elsewhere repeat the defaults set here, so a changed default has to be
// changed there too.
Face::Face() {
  AddParam(ParamOption::Create("Style", kStyles, kDefaultStyle));
  AddParam(ParamOption::Create("Palette", {"Surveillance Red", "Terminal Green", "Cyan HUD", "Mono"}, 0));
  AddParam(ParamRange::Create("Tint", 1.0f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Face_Pop", 1.0f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Line_Width", 2.0f, {0.5f, 8.f}));
  AddParam(ParamBool::Create("Labels", true));
  AddParam(ParamRange::Create("Label_Size", 1.0f, {0.5f, 3.f}));
  AddParam(ParamRange::Create("Box_Pad", 0.25f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Min_Confidence", 0.45f, {0.3f, 0.99f}));
  AddParam(ParamRange::Create("Max_Box_Size", 0.6f, {0.05f, 1.f}));
  AddParam(ParamRange::Create("Smooth", 0.6f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Scan", 0.6f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Scanlines", 0.4f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Grain", 0.5f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Clones", 34.f, {0.f, 40.f}));
  AddParam(ParamRange::Create("Clone_Rate", 1.5f, {0.f, 10.f}));
  AddParam(ParamRange::Create("Band_Length", 0.3f, {0.f, 1.5f}));
  AddParam(ParamOption::Create("Detection",
                               {"Normal (320)", "Crowd (640)", "Far Crowd (960)", "Max (1280)", "Full (1920)"}, 1));
  AddParam(ParamBool::Create("Strict_Faces", true));
  AddParam(ParamOption::Create("Font", brand::FontOptionNames(), 0));
  AddParam(ParamText::Create("Names", ""));
  AddParam(ParamOption::Create("Label_Mode", {"ID + Score", "Names", "Names + Score", "Names + XY", "XY"}, 0));
  AddParam(ParamRange::Create("Text_Zoom", 0.3f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Text_Sway", 0.3f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Text_Noise", 0.2f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Jaw", 1.0f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Zoom", 0.7f, {0.f, 2.f}));
  AddParam(ParamRange::Create("Offset", 1.0f, {0.f, 3.f}));
  AddParam(ParamRange::Create("Slices", 0.0f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Veil_Width", 3.2f, {0.6f, 4.5f}));
  AddParam(ParamRange::Create("Veil_Height", 0.75f, {0.2f, 1.5f}));
  AddParam(ParamRange::Create("Bloom_Size", 1.0f, {0.3f, 3.f}));
  AddParam(ParamRange::Create("Density", 1.0f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Card_Size", 1.0f, {0.4f, 3.f}));
  AddParam(ParamRange::Create("Card_Aspect", 0.72f, {0.4f, 1.6f}));
  AddParam(ParamRange::Create("Card_Tilt", 0.2f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Card_Zoom", 1.0f, {0.5f, 3.f}));
  AddParam(ParamRange::Create("Background", 0.0f, {0.f, 1.f}));
  AddParam(ParamRange::Create("Card_Spacing", 1.0f, {0.f, 1.f}));

  SetupBrand("", "", false, 1, 0);
  EnablePre(40, 24);  // the Eye Clone layout table: one column per clone, one row per face slot
  SetupEffect(OverlaySource(), true, 9, 2);
}

// Joins the thread in the destructor's body, while the exchange it works on is certain to exist.
Face::~Face() { worker_.Stop(); }

int Face::OptionValue(const char* name) const { return fx::RoundHalfAway(ParamValue(name, 0.f)); }

ffgl::FFResult Face::GLInit() {
  // The read-back is set up only once the base has succeeded, and the thread starts last, so a
  // failure here starts no worker.
  if (Base::GLInit() != ffgl::FF_SUCCESS || !readback_.Init()) return ffgl::FF_FAIL;
  worker_.Start(FaceSyncMode());
  return ffgl::FF_SUCCESS;
}

void Face::GLRelease() {
  // Joined first, so no detection is still running while the rest is released.
  worker_.Stop();
  readback_.Release();
  atlas_.release();
  tileTexture_.Release();
  cloneTilesProgram_.Release();
  // Lets the clone list program be compiled again after the next GLInit, even if it failed before.
  cloneTilesFailed_ = false;
  cloneTiles_.Release();
  looks_.Release();
  Base::GLRelease();
}

ffgl::FFResult Face::RenderFrame(const ffgl::ProcessOpenGLStruct* pGL) {
  // Without an input texture no frame is scheduled and the tracker does not step, but the base
  // still renders.
  if (pGL && pGL->numInputTextures >= 1 && pGL->inputTextures && pGL->inputTextures[0]) {
    const ffgl::FFGLViewportStruct& vp = GetViewport();
    readback_.Schedule(exchange_, *pGL->inputTextures[0], quad_, int(vp.width), int(vp.height),
                       ParamValue("Detection", 1.f), FaceSyncMode());
    TrackerSettings settings;
    settings.strict = ParamValue("Strict_Faces", 1.f) > 0.5f;
    settings.minConfidence = ParamValue("Min_Confidence", 0.45f);
    settings.maxBoxSize = ParamValue("Max_Box_Size", 0.6f);
    settings.smooth = ParamValue("Smooth", 0.6f);
    // The worker reads this while it builds a list, so a change applies to lists converted after
    // it, not to those already published.
    worker_.SetStrict(settings.strict);
    uint32_t cutBefore = 0;
    // cutBefore is filled in even when there are no new results, so TakeCut gets a current mark on
    // every call.
    const bool fresh = exchange_.TakeResults(tracker_.consumedGeneration, fresh_, cutBefore);
    const bool cut = tracker_.TakeCut(cutBefore, fresh);
    // A null pointer means nothing was published since the last take. An empty list is different:
    // it is a published result without faces.
    tracker_.Step(fresh ? &fresh_ : nullptr, settings, cut);
  }
  return Base::RenderFrame(pGL);
}

// Draws each face's label into its own atlas row and records where it lies. False means the chosen
// settings give no atlas font, and the arrays' label rectangles are left alone. labels must hold
// at least arrays.count strings.
bool Face::DrawLabels(FaceArrays& arrays, const std::vector<std::string>& labels) {
  const text::FontRegistry& fonts = text::font_registry();
  const LabelFont font =
      ChooseLabelFont(ParamValue("Font", 0.f), fonts.count(), OptionValue("Label_Mode"), OptionValue("Style"));
  if (!font.atlas) return false;
  atlas_.ensure(kAtlasWidth, kAtlasRowHeight, kAtlasRows);
  for (int j = 0; j < arrays.count; ++j) {
    const std::array<float, 4> rect = LabelRect(j, atlas_.draw_row(j, fonts.entry(font.entry), labels[size_t(j)]));
    std::copy(rect.begin(), rect.end(), arrays.labelUV + 4 * j);
  }
  glActiveTexture(GL_TEXTURE0 + kLabelUnit);
  glBindTexture(GL_TEXTURE_2D, atlas_.texture());
  // glUniform calls act on the program in use, so mainShader_ must be current by now.
  glUniform1i(glGetUniformLocation(mainShader_.GetGLID(), "labelTex"), GLint(kLabelUnit));
  // Unit 1 is left active, as at the end of BindFaceTiles and AfterMainDraw.
  glActiveTexture(GL_TEXTURE1);
  return true;
}

// Draws with the program of the selected look, built with only the wrapper's switches in use; on a
// change of program the SDK's uniforms go to the newly selected one as well.
void Face::PreRender() {
  if (looks_.Select(LookOf(ParamValue("Style", float(kDefaultStyle))), SwitchesInUse(), mainShader_, LookText())) {
    mainShader_.Use();
    SendStandardAndParamUniforms(mainShader_);
  }
}

void Face::BeforeMainDraw() {
  // Comes first because the labels, the card layout and the tile bounds all work from these
  // arrays. Slot j is taken to be track j, which the label loop relies on.
  FillFaceArrays(tracker_.tracks, ParamValue("Box_Pad", 0.25f), arrays_);

  const double now = double(platform::monotonic_ns()) * 1e-9;
  const int mode = OptionValue("Label_Mode");
  std::vector<std::string> labels(size_t(arrays_.count));
  for (int j = 0; j < arrays_.count; ++j) {
    FaceTrack& t = tracker_.tracks[size_t(j)];
    // Has to precede the texts below, which are built from the track's label fields.
    RefreshLabelValues(t, now);
    const std::string id = IdText(t.id, t.labelScore);
    labels[size_t(j)] = LabelString(mode, names_.NameFor(t.id, id), id, XyText(t.labelX, t.labelY));
  }
  auto names = FindParam("Names");
  // Runs after the labels are built, so an edited text reaches them on the next frame at the
  // earliest.
  names_.Update(names ? std::string_view(names->GetText()) : std::string_view());
  const bool fontLabels = DrawLabels(arrays_, labels);
  // Kept for ReachFromParams, which BindFaceTiles calls further down, so it must be set before
  // that.
  fontLabels_ = fontLabels;

  const ffgl::FFGLViewportStruct& vp = GetViewport();
  CardSettings card;
  card.aspect = CardAspectOf(int(vp.width), int(vp.height));
  card.boxPad = ParamValue("Box_Pad", 0.25f);
  card.size = ParamValue("Card_Size", 1.f);
  card.cardAspect = ParamValue("Card_Aspect", 0.72f);
  card.spacing = ParamValue("Card_Spacing", 1.f);
  cards_.Update(OptionValue("Style") == kStyleFaceCard, card, arrays_);

  // Follows the card layout, because cards_.Update writes this frame's offsets into the same
  // arrays.
  UploadFaceArrays(mainShader_.GetGLID(), arrays_, fontLabels ? 1.f : 0.f);
  BindFaceTiles();
}

// What the looks' bounds depend on besides the faces, from this frame's parameters.
ReachSettings Face::ReachFromParams() const {
  ReachSettings reach;
  reach.lineWidth = ParamValue("Line_Width", 2.f);
  reach.labelSize = ParamValue("Label_Size", 1.f);
  reach.zoom = ParamValue("Zoom", 0.7f);
  reach.offset = ParamValue("Offset", 1.f);
  reach.veilWidth = ParamValue("Veil_Width", 3.2f);
  reach.veilHeight = ParamValue("Veil_Height", 0.75f);
  reach.bandLength = ParamValue("Band_Length", 0.3f);
  reach.labels = ParamValue("Labels", 1.f) > 0.5f;
  reach.fontLabels = fontLabels_;
  reach.logoBesideText = brandOverlay().logo().loaded() && OptionValue("Logo_Place") == 1;
  reach.textZoom = ParamValue("Text_Zoom", 0.3f);
  reach.textSway = ParamValue("Text_Sway", 0.3f);
  reach.textNoise = ParamValue("Text_Noise", 0.2f);
  reach.boxPad = ParamValue("Box_Pad", 0.25f);
  reach.cardSize = ParamValue("Card_Size", 1.f);
  reach.cardAspect = ParamValue("Card_Aspect", 0.72f);
  reach.clones = ParamValue("Clones", 34.f);
  return reach;
}

// The faces each tile of the main pass can show, for the looks' loops; without them (a look with no
// bound, no texture) the loops visit every face.
void Face::BindFaceTiles() {
  GLint pass[4] = {};
  glGetIntegerv(GL_VIEWPORT, pass);
  const GLuint program = mainShader_.GetGLID();
  // Starts as the viewport size. If the program has no active resolution uniform, the query below
  // fails and leaves these values as they are.
  GLfloat resolution[2] = {float(pass[2]), float(pass[3])};
  glGetUniformfv(program, glGetUniformLocation(program, "resolution"), resolution);
  const PassGeometry geometry{pass[2], pass[3], resolution[0], resolution[1]};
  const int look = LookOf(ParamValue("Style", float(kDefaultStyle)));
  GLuint tiles = 0;
  int texelsPerTile = 1;
  // Reset on every call, so DrawMain makes one full draw unless lists are filled for this frame.
  tilesListed_ = false;
  if (look == kStyleEyeClone) {
    // The CPU's coarse bound tells the tiles no face reaches, drawn by the faceless program; the GPU
    // lists the clones per tile for the loops of the others. With no face anywhere there is nothing
    // to list (the list pass costs as much as a look's main pass on a software rasteriser).
    tilesListed_ = FaceTilesOn() && FillFaceTiles(look, arrays_, ReachFromParams(), geometry, tiles_);
    // Without the CPU's lists it is unknown whether a face is in reach, so one is assumed and the
    // GPU pass may still run.
    const bool anyFace = !tilesListed_ || std::any_of(tiles_.bits.begin(), tiles_.bits.end(), [](float b) { return b != 0.f; });
    tiles = FaceTilesOn() && anyFace ? DrawCloneTiles(pass, geometry) : 0;
    // Each tile owns a stack of kMaxFaces + 1 texels here, matching the rows DrawCloneTiles
    // allocates; the other looks use one texel per tile.
    texelsPerTile = kMaxFaces + 1;
  } else if (FaceTilesOn() && FillFaceTiles(look, arrays_, ReachFromParams(), geometry, tiles_) &&
             tileTexture_.Upload(tiles_)) {
    tiles = tileTexture_.texture();
    tilesListed_ = true;
  }
  glActiveTexture(GL_TEXTURE0 + kTileUnit);
  glBindTexture(GL_TEXTURE_2D, tiles);
  glUniform1i(glGetUniformLocation(program, "faceTiles"), GLint(kTileUnit));
  // The viewport's origin goes along because tiles are counted from its corner, while gl_FragCoord
  // is counted from the framebuffer's. The third value says whether a list is bound at all.
  glUniform4f(glGetUniformLocation(program, "faceTileInfo"), float(pass[0]), float(pass[1]), tiles ? 1.f : 0.f,
              float(texelsPerTile));
  glActiveTexture(GL_TEXTURE1);
}

// Renders the clone list of each tile into a float texture and returns it. It returns 0 when the
// layout table is absent, the program does not compile or the target cannot be created; the caller
// then binds no list. The main pass's viewport is passed in so that it can be put back.
GLuint Face::DrawCloneTiles(const GLint pass[4], const PassGeometry& geometry) {
  const GLuint layout = PreTexture();
  if (!layout || cloneTilesFailed_) return 0;
  // Compiled on first use. A failure is remembered, so the compile is not repeated on every frame.
  if (!cloneTilesProgram_.IsReady() &&
      !cloneTilesProgram_.Compile(shaders::file("pass/vertex.glsl"), shaders::file("looks/eye_clone_tiles.glsl"))) {
    cloneTilesFailed_ = true;
    return 0;
  }
  // Rounds up so that a partly covered tile at the edge still gets a texel: with tiles of 64
  // pixels, a width of 1920 would need 30 columns and 1921 would need 31.
  const int cols = (std::max(pass[2], 1) + kFaceTilePixels - 1) / kFaceTilePixels;
  const int rows = (std::max(pass[3], 1) + kFaceTilePixels - 1) / kFaceTilePixels * (kMaxFaces + 1);
  // The target is kept from frame to frame and rebuilt only when the pass changes its number of
  // tiles.
  if (cloneTiles_.width != cols || cloneTiles_.height != rows) {
    cloneTiles_.Release();
    if (!cloneTiles_.Create(cols, rows, GL_RGBA32F)) return 0;
  }
  // One pixel as a fraction of the resolution's height: at 1000 rows, a Line_Width of 2 is sent as
  // 0.002. The floor of 1 avoids dividing by zero.
  const float px = 1.f / std::max(geometry.resolutionH, 1.f);
  {
    ffglex::ScopedFBOBinding fbo(cloneTiles_.fbo);
    glViewport(0, 0, cols, rows);
    cloneTilesProgram_.Use();
    // Borrows the tile unit for the layout table; BindFaceTiles binds the finished list there
    // afterwards.
    glActiveTexture(GL_TEXTURE0 + kTileUnit);
    glBindTexture(GL_TEXTURE_2D, layout);
    cloneTilesProgram_.SetInt("preTex", GLint(kTileUnit));
    const GLuint p = cloneTilesProgram_.GetGLID();
    glUniform4fv(glGetUniformLocation(p, "faceInfo"), kMaxFaces, arrays_.info);
    glUniform4fv(glGetUniformLocation(p, "faceEyes"), kMaxFaces, arrays_.eyes);
    cloneTilesProgram_.SetInt("faceCount", arrays_.count);
    // Adding 0.5 before the cast rounds to the nearest count, so 33.6 gives 34 and not 33.
    cloneTilesProgram_.SetInt("clones", int(ParamValue("Clones", 34.f) + 0.5f));
    cloneTilesProgram_.Set("resolution", geometry.resolutionW, geometry.resolutionH);
    cloneTilesProgram_.Set("passSize", float(geometry.w), float(geometry.h));
    cloneTilesProgram_.Set("lineWidth", std::max(ParamValue("Line_Width", 2.f), 0.5f) * px);
    const float label = ParamValue("Label_Size", 1.f);
    cloneTilesProgram_.Set("numberReach", 16.f * px * label, 11.f * px * label);
    quad_.Draw();
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  // The list pass replaced both the viewport and the program, and the main draw needs its own
  // again. The caller's next glUniform calls also go to mainShader_.
  glViewport(pass[0], pass[1], pass[2], pass[3]);
  mainShader_.Use();
  return cloneTiles_.texture;
}

// Lists the base's programs, then each look with its distinct switch sets, with and without faces,
// and last the two pass programs. A shader added to this effect needs an entry here to be
// included.
std::vector<ffglqs::ProgramText> Face::Programs() const {
  std::vector<ffglqs::ProgramText> programs = Base::Programs();
  const std::string vertex(ffglqs::EffectVertexShader());
  const LookPrograms::FragmentText text = LookText();
  for (int look = 0; look < kLookCount; ++look) {
    std::string name = "look_" + kStyles[size_t(look)];
    // Makes a plain identifier: a look called Face Card would become look_face_card. The cast is
    // needed because std::tolower is undefined for negative char values.
    for (char& c : name) c = c == ' ' ? '_' : char(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::string> seen;  // switch sets this effect cannot use give the same text
    for (int set = 0; set < fx::kMainSwitchSets; ++set) {
      // Each of the three low bits is one switch, so set 5 turns on the first and the third.
      const LookPrograms::Switches switches{(set & 1) != 0, (set & 2) != 0, (set & 4) != 0};
      std::string full = text(look, switches, false);
      // Only the text with faces is compared; its faceless partner is added or skipped along with
      // it.
      if (std::find(seen.begin(), seen.end(), full) != seen.end()) continue;
      seen.push_back(full);
      const std::string variant = name + (switches.relight ? "_relight" : "") + (switches.reveal ? "_reveal" : "") +
                                  (switches.screenLogo ? "_logo" : "");
      // The text can be moved here because seen keeps its own copy.
      programs.push_back({variant, vertex, std::move(full)});
      programs.push_back({variant + "_faceless", vertex, text(look, switches, true)});
    }
  }
  const std::string passVertex(shaders::file("pass/vertex.glsl"));
  programs.push_back({"eye_clone_tiles", passVertex, std::string(shaders::file("looks/eye_clone_tiles.glsl"))});
  programs.push_back({"readback_copy", passVertex, std::string(shaders::file("pass/copy.glsl"))});
  return programs;
}

// Returns a function, so a look's text is built only when asked for. It captures this and must not
// outlive the effect.
LookPrograms::FragmentText Face::LookText() const {
  return [this](int look, LookPrograms::Switches switches, bool faceless) {
    return MainFragmentText(OverlaySource(look, faceless), switches);
  };
}

// With this frame's tile lists, the look's program draws the tiles faces can touch and its faceless
// program the others, given the same uniforms: a pixel no face reaches skips the loops over faces,
// which a software rasteriser otherwise runs at least once for every pixel.
void Face::DrawMain(const ffglex::ScreenQuad& quad) {
  const int look = LookOf(ParamValue("Style", float(kDefaultStyle)));
  // Null when this frame has no tile lists; one unrestricted draw with the main program then
  // covers the pass.
  ffglex::ShaderProgram* faceless = tilesListed_ ? looks_.Faceless(look, SwitchesInUse(), LookText()) : nullptr;
  if (!faceless) {
    quad.Draw();
    return;
  }
  GLint pass[4] = {};
  glGetIntegerv(GL_VIEWPORT, pass);
  ffglex::ScopedScissor scissor;
  auto draw = [&](const std::vector<TileSpan>& spans) {
    for (const TileSpan& s : spans) {
      // The quad still spans the whole pass and the scissor box only limits which pixels are
      // written, so interpolated coordinates are the same as in a single full draw. Scissor boxes
      // are in framebuffer coordinates, hence the added viewport origin.
      glScissor(pass[0] + s.col * kFaceTilePixels, pass[1] + s.row * kFaceTilePixels, s.cols * kFaceTilePixels,
                s.rows * kFaceTilePixels);
      quad.Draw();
    }
  };
  const MainPassDraws draws = BoundedDraws(tiles_, kMaxMainPassDraws);
  draw(draws.withFaces);
  if (draws.faceless.empty()) return;
  // Copied only now, after BeforeMainDraw has set this frame's values, and only when some tiles
  // need the faceless program.
  ffglex::CopyUniforms(mainShader_.GetGLID(), faceless->GetGLID());
  faceless->Use();
  draw(draws.faceless);
  // Leaves the main program in use, as the two early returns do.
  mainShader_.Use();
}

// Clears the two units BeforeMainDraw bound, so later drawing does not find the label atlas or the
// tile list there.
void Face::AfterMainDraw() {
  glActiveTexture(GL_TEXTURE0 + kLabelUnit);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0 + kTileUnit);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE1);
}

}  // namespace face
