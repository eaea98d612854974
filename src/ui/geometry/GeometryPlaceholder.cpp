// Placeholder until the geometry sources land.
