// The build tree's folder, linked only into the programs that run from the build tree.
//
// The module loader (platform/core/modules.cpp) refers to this weakly: a
// program built to be installed does not link this file, so it holds no path
// of the machine it was built on and never looks for modules there.
extern "C" {
extern const char kavro_build_tree_dir[];
const char kavro_build_tree_dir[] = KAVRO_BUILD_TREE_DIR;
}
