"""tessaline-opencue: OpenCue jobs that render shots with tessaline-render in chunks of frames."""
