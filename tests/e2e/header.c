/* The public header compiles by itself as C, and its records have the same sizes and layouts there. */
#include <kesKiv.h>

typedef char RecordSizes[sizeof(KivProps) == 12 && sizeof(KivStdImage) == 50 && sizeof(KivStdImageEx) == 68 &&
                                 sizeof(KivEventRecord) == 20
                             ? 1
                             : -1];

typedef char RecordLayouts
    [offsetof(KivProps, WindowBackgroundColor) == 4 && offsetof(KivProps, AppletInstanceId) == 8 &&
             offsetof(KivStdImage, Reserved1) == 2 && offsetof(KivStdImage, AppParam) == 6 &&
             offsetof(KivStdImage, FrameBorderWidth) == 14 && offsetof(KivStdImage, ButtonWidth) == 15 &&
             offsetof(KivStdImage, ButtonBorderWidth) == 19 && offsetof(KivStdImage, KivImageColor) == 22 &&
             offsetof(KivStdImage, FontColor) == 42 && offsetof(KivStdImage, LogoWidth) == 46 &&
             offsetof(KivStdImageEx, ImagePositionX) == 8 && offsetof(KivStdImageEx, FrameBorderWidth) == 28 &&
             offsetof(KivStdImageEx, ButtonWidth) == 32 && offsetof(KivStdImageEx, ButtonColor) == 36 &&
             offsetof(KivStdImageEx, ButtonBorderWidth) == 44 && offsetof(KivStdImageEx, DistinctButtonColors) == 48 &&
             offsetof(KivStdImageEx, AuxData) == 64 && sizeof(KivDataBlock) == 8 &&
             offsetof(KivEventRecord, SessionHandle) == 8 && offsetof(KivEventRecord, Context) == 16
         ? 1
         : -1];
