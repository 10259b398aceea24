#pragma once

// Pieces shared by the benchmarks that drive the window offscreen against a libjpeg-turbo anchor.

#include <QByteArray>
#include <csetjmp>
#include <cstdio>
#include <optional>
#include <vector>

#include <jpeglib.h>

#include "common/prompts.h"

namespace bench {

// Answers every question with No and logs messages, so a run never waits on a dialog.
class SilentPrompts : public pelorin::Prompts {
public:
    int message(const QString& text, Icon, int) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return No;
    }
    std::optional<QString> password(const QString&, const QString&) override { return std::nullopt; }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
};

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

inline void onJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// The anchor: one plain libjpeg decode to RGB rows at 1/denom. No C++ objects live across the
// setjmp.
inline bool decodeAnchor(const QByteArray& bytes, std::vector<unsigned char>& out, unsigned denom = 1) {
    jpeg_decompress_struct d;
    JpegError err;
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onJpegError;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    d.scale_num = 1;
    d.scale_denom = denom;
    jpeg_start_decompress(&d);
    const size_t stride = static_cast<size_t>(d.output_width) * 3;
    out.resize(stride * d.output_height);
    while (d.output_scanline < d.output_height) {
        unsigned char* row = out.data() + stride * d.output_scanline;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

}  // namespace bench
