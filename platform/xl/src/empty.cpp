// Placeholder so that an empty sub-library still builds.
