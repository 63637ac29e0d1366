// One dlopen of the sound library and a table of the calls looked up in it,
// filled once: the library stays loaded to the end, since the handles it
// gave out and the plugins it loaded live as long as the process.
#include "platform/sound/alsa_library.hpp"

#include <dlfcn.h>

namespace tvg {

namespace {

template <typename Function>
bool look_up(const char* name, Function& slot) {
  // The process's own lookup order, as for a linked library: a library
  // preloaded ahead of the sound library still comes first.
  void* const symbol = dlsym(RTLD_DEFAULT, name);
  if (symbol == nullptr) return false;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): dlsym's object pointer to the call's type
  slot = reinterpret_cast<Function>(symbol);
  return true;
}

// Loads `soname` and fills `table`; false when it does not load or lacks a
// call.
bool load_alsa_library(const char* soname, AlsaLibrary& table) {
  // Global, so that the lookups below and the library's own plugins see it.
  table.handle = dlopen(soname, RTLD_NOW | RTLD_GLOBAL);
  if (table.handle == nullptr) return false;
  return look_up("snd_lib_error_set_handler", table.lib_error_set_handler) &&
         look_up("snd_pcm_open", table.pcm_open) && look_up("snd_pcm_close", table.pcm_close) &&
         look_up("snd_pcm_prepare", table.pcm_prepare) && look_up("snd_pcm_drop", table.pcm_drop) &&
         look_up("snd_pcm_recover", table.pcm_recover) && look_up("snd_pcm_state", table.pcm_state) &&
         look_up("snd_pcm_delay", table.pcm_delay) &&
         look_up("snd_pcm_avail_update", table.pcm_avail_update) &&
         look_up("snd_pcm_writei", table.pcm_writei) &&
         look_up("snd_pcm_hw_params_malloc", table.hw_params_malloc) &&
         look_up("snd_pcm_hw_params_free", table.hw_params_free) &&
         look_up("snd_pcm_hw_params_any", table.hw_params_any) &&
         look_up("snd_pcm_hw_params_set_access", table.hw_params_set_access) &&
         look_up("snd_pcm_hw_params_set_format", table.hw_params_set_format) &&
         look_up("snd_pcm_hw_params_set_channels", table.hw_params_set_channels) &&
         look_up("snd_pcm_hw_params_set_rate_resample", table.hw_params_set_rate_resample) &&
         look_up("snd_pcm_hw_params_set_rate", table.hw_params_set_rate) &&
         look_up("snd_pcm_hw_params_set_rate_near", table.hw_params_set_rate_near) &&
         look_up("snd_pcm_hw_params_set_buffer_time_max", table.hw_params_set_buffer_time_max) &&
         look_up("snd_pcm_hw_params_set_period_time_near", table.hw_params_set_period_time_near) &&
         look_up("snd_pcm_hw_params_set_buffer_time_near", table.hw_params_set_buffer_time_near) &&
         look_up("snd_pcm_hw_params", table.hw_params) &&
         look_up("snd_pcm_hw_params_get_rate", table.hw_params_get_rate) &&
         look_up("snd_pcm_hw_params_get_period_size", table.hw_params_get_period_size) &&
         look_up("snd_pcm_hw_params_get_buffer_size", table.hw_params_get_buffer_size) &&
         look_up("snd_pcm_sw_params_malloc", table.sw_params_malloc) &&
         look_up("snd_pcm_sw_params_free", table.sw_params_free) &&
         look_up("snd_pcm_sw_params_current", table.sw_params_current) &&
         look_up("snd_pcm_sw_params_set_start_threshold", table.sw_params_set_start_threshold) &&
         look_up("snd_pcm_sw_params_set_avail_min", table.sw_params_set_avail_min) &&
         look_up("snd_pcm_sw_params", table.sw_params);
}

}  // namespace

const AlsaLibrary* alsa_library() {
  static AlsaLibrary table{};
  static const bool loaded = load_alsa_library("libasound.so.2", table);
  return loaded ? &table : nullptr;
}

}  // namespace tvg
