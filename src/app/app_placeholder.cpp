// The application core lands here.
