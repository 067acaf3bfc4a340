// What the engine, the authoring tools, the demo and the fuzz targets may
// include from outside the tree (HACKING's "The system behind platform/"),
// compiled as the engine is: the headers this object reads, by their real
// paths, are the ones the header check allows (tests/source/layers_test.cpp).
// A library made for a field of work joins here, with its reason.

// Every header of the C++ standard library (libstdc++'s own list of them).
#include <bits/stdc++.h>
// The processor's intrinsics, for the blitter's and the checksum's fast paths.
#include <immintrin.h>
// zlib: the archives' and pictures' compressed data.
#include <zlib.h>
// libxml2: startup.xml, setup.xml and the other XML files.
#include <libxml/encoding.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
// libjpeg and libpng: the JPEG and PNG pictures.
#include <jpeglib.h>
#include <png.h>
// Ogg Vorbis: the sounds, read and (by the authoring tools) written.
#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>
