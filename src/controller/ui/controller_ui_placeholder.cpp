// Controller windows land here.
