// Not Win32: the decompressor of Cinepak and Microsoft Video 1 movies through libavcodec, a
// library of its own (pyxle_vfw_avcodec, which defines PYXLE_HAVE_AVCODEC for its users) where
// the build finds libavcodec. A program that plays movies calls this once at start; others
// never load libavcodec.
#pragma once

// Offers the decompressor to ICOpen, after the built-in ones.
void UseAvcodecDecompressor();
