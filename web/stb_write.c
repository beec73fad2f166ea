/* stb_image_write's implementation for the web build (on the desktop it is
   Debian's libstb). */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
