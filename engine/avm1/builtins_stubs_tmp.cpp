#include "engine/avm1/builtins.h"
namespace sonavel::avm1 {
void InstallDate(TVm&) {}
void InstallMovieClip(TVm& vm) { vm.MovieClipProto = vm.NewObject(); }
void InstallInput(TVm&) {}
void InstallGeom(TVm&) {}
}
