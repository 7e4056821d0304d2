// The shell windows library; its windows are in the files beside this one.
