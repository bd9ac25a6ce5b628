// A stand-in for the Java runtime's own library, by whose folder the binding finds the AWT's.
