// The adapter framework lands here.
