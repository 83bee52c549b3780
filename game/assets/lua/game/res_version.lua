-- The version of the game's resources in this data directory; a hot update replaces this file.
return "1.0.0"
