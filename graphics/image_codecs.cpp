/*
 * Fills the codec table with an entry for each of six picture formats, pairing a factory with a
 * header test; HG-3, HG-2 and JPEG also get a frame query.
 */
#include "graphics/image_codecs.h"

#include "graphics/image_bmp.h"
#include "graphics/image_codec_registry.h"
#include "graphics/image_hg2.h"
#include "graphics/image_hg3.h"
#include "graphics/image_jpeg.h"
#include "graphics/image_psd.h"
#include "graphics/image_qnf.h"

namespace {

template <typename T>
qnImage* Create() {
  return new T();
}

// Fits QueryJpegInfo to the table's signature: the arguments change places, and the frame id is
// ignored, so every id gets the same answer.
int QueryJpegFrame(qnImageFrameInfo* out, const qnSharedBufferRef& source, uint32_t) {
  return QueryJpegInfo(source, out);
}

}  // namespace

void RegisterPictureCodecs() {
  RegisterImageCodec(kCodecHg3, {Create<qnImageHg3>, IsHg3Data, QueryHg3FrameInfo});
  RegisterImageCodec(kCodecHg2, {Create<qnImageHg2>, IsHg2Data, QueryHg2FrameInfo});
  RegisterImageCodec(kCodecJpeg, {Create<qnImageJpeg>, IsJpegData, QueryJpegFrame});
  RegisterImageCodec(kCodecBmp, {Create<qnImageBmp>, IsBmpData, nullptr});
  RegisterImageCodec(kCodecPsd, {Create<qnImagePsd>, IsPsdData, nullptr});
  RegisterImageCodec(kCodecQnf, {Create<qnImageQnf>, IsQnfData, nullptr});
}
