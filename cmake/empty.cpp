// Placeholder so that the windows library has a source before its first window lands.
