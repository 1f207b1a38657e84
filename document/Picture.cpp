/*
 * Keeps one process-wide decoder in a function-local static. Installing another destroys the
 * previous one, and pictureDecoder() returns null until one is installed.
 */
#include "document/Picture.h"

namespace zelbo {

namespace {

std::unique_ptr<PictureDecoder>& installedDecoder()
{
    static std::unique_ptr<PictureDecoder> decoder;
    return decoder;
}

}

PictureDecoder* pictureDecoder()
{
    return installedDecoder().get();
}

void installPictureDecoder(std::unique_ptr<PictureDecoder> decoder)
{
    installedDecoder() = std::move(decoder);
}

}
