/* The public header compiles by itself as C, and its records have the same sizes there. */
#include <kesKiv.h>

typedef char RecordSizes[sizeof(KivProps) == 12 && sizeof(KivStdImage) == 50 && sizeof(KivStdImageEx) == 68 &&
                                 sizeof(KivEventRecord) == 20
                             ? 1
                             : -1];
