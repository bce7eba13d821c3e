// The canvas's pixels per CSS pixel, as SDL asks for them: the device's, scaled down by the
// page when its GPU can't keep up with that many (Page.cpp, lowerPixelScale).
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio: function() {
    var device = (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1;
    return device * (Module['skypopPixelScale'] || 1);
  },
});
