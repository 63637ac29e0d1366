// The sound library, loaded the first time an ALSA output is opened: the
// program does not link it, so a run that never opens one (a remote
// session, --sound=none, the speaker) never maps it, nor its plugins.
#pragma once

#include <alsa/asoundlib.h>

namespace tvg {

// The library's calls that the ALSA output makes, by the library's own
// signatures.
struct AlsaLibrary {
  void* handle;  // never closed
  decltype(&snd_lib_error_set_handler) lib_error_set_handler;
  decltype(&snd_pcm_open) pcm_open;
  decltype(&snd_pcm_close) pcm_close;
  decltype(&snd_pcm_prepare) pcm_prepare;
  decltype(&snd_pcm_drop) pcm_drop;
  decltype(&snd_pcm_recover) pcm_recover;
  decltype(&snd_pcm_state) pcm_state;
  decltype(&snd_pcm_delay) pcm_delay;
  decltype(&snd_pcm_avail_update) pcm_avail_update;
  decltype(&snd_pcm_writei) pcm_writei;
  decltype(&snd_pcm_hw_params_malloc) hw_params_malloc;
  decltype(&snd_pcm_hw_params_free) hw_params_free;
  decltype(&snd_pcm_hw_params_any) hw_params_any;
  decltype(&snd_pcm_hw_params_set_access) hw_params_set_access;
  decltype(&snd_pcm_hw_params_set_format) hw_params_set_format;
  decltype(&snd_pcm_hw_params_set_channels) hw_params_set_channels;
  decltype(&snd_pcm_hw_params_set_rate_resample) hw_params_set_rate_resample;
  decltype(&snd_pcm_hw_params_set_rate) hw_params_set_rate;
  decltype(&snd_pcm_hw_params_set_rate_near) hw_params_set_rate_near;
  decltype(&snd_pcm_hw_params_set_buffer_time_max) hw_params_set_buffer_time_max;
  decltype(&snd_pcm_hw_params_set_period_time_near) hw_params_set_period_time_near;
  decltype(&snd_pcm_hw_params_set_buffer_time_near) hw_params_set_buffer_time_near;
  decltype(&snd_pcm_hw_params) hw_params;
  decltype(&snd_pcm_hw_params_get_rate) hw_params_get_rate;
  decltype(&snd_pcm_hw_params_get_period_size) hw_params_get_period_size;
  decltype(&snd_pcm_hw_params_get_buffer_size) hw_params_get_buffer_size;
  decltype(&snd_pcm_sw_params_malloc) sw_params_malloc;
  decltype(&snd_pcm_sw_params_free) sw_params_free;
  decltype(&snd_pcm_sw_params_current) sw_params_current;
  decltype(&snd_pcm_sw_params_set_start_threshold) sw_params_set_start_threshold;
  decltype(&snd_pcm_sw_params_set_avail_min) sw_params_set_avail_min;
  decltype(&snd_pcm_sw_params) sw_params;
};

// The library's table, loaded by the first call (libasound.so.2) and kept
// for the rest of the run; nullptr when the library does not load or lacks
// one of the calls, which the output takes as a device that does not open.
const AlsaLibrary* alsa_library();

}  // namespace tvg
