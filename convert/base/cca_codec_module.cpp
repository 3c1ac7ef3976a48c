/*
 * Each call allocates a fresh flate coder, and the module keeps no pointer to it.
 */
#include "base/cca_codec_module.h"

#include "base/cca_flate_decoder.h"
#include "base/cca_flate_encoder.h"

ICA_FlateDecoder* CCA_CodecModule::CreateFlateDecoder() { return new CCA_FlateDecoder(); }

ICA_FlateEncoder* CCA_CodecModule::CreateFlateEncoder() { return new CCA_FlateEncoder(); }
