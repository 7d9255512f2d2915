/* What giflib reads of a GIF file: "IMAGES TOTAL_DELAY_HUNDREDTHS" on one line, exit 1
   when DGifSlurp refuses the file. Built by run.sh with cc ... -lgif. */
#include <gif_lib.h>
#include <stdio.h>

int main(int argc, char **argv) {
    int error = 0;
    if (argc != 2) return 2;
    GifFileType *gif = DGifOpenFileName(argv[1], &error);
    if (!gif) return 1;
    if (DGifSlurp(gif) != GIF_OK) {
        fprintf(stderr, "%s\n", GifErrorString(gif->Error));
        return 1;
    }
    long delay = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) delay += gcb.DelayTime;
    }
    printf("%d %ld\n", gif->ImageCount, delay);
    DGifCloseFile(gif, &error);
    return 0;
}
