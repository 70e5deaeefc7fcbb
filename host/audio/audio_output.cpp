// Placeholder: the speaker rendered through the sound device.
