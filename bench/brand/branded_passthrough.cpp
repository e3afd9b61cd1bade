// A branded effect that only passes its input through the framework: with the logo parameters of the
// face effect but none of its drawing, it shows what the brand overlay alone costs per frame.
#include "branded.h"
#include "plugin_info.h"

namespace {

class BrandedPassThrough : public brand::Branded<fx::FXBase> {
 public:
  BrandedPassThrough() {
    SetupBrand("", "", false, 1, 0);
    SetupEffect("void main() { fragColor = srcPM( i_uv / maxUV ); }\n", false, 0, 0);
  }

 protected:
  void CollectBrandLines(std::vector<std::string>&) override {}
};

}  // namespace

namespace ffglqs {
const PluginIdentity& ThisPlugin() {
  static const PluginIdentity id{{'O', 'V', 'B', 'P'}, "Orvel BrandPass", ffgl::FF_EFFECT, 2, 1, 1, 0, "", "",
                                 [] { return static_cast<Plugin*>(new BrandedPassThrough); }};
  return id;
}
}  // namespace ffglqs
