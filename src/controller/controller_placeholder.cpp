// The controller protocol lands here.
