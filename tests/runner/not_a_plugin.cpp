// A loadable library without plugMain: what glintmask-run must refuse as a plug-in.
extern "C" __attribute__((visibility("default"))) int glintmask_not_a_plugin() { return 1; }
