// Placeholder translation unit until the library has its first source.
