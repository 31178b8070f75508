{
	"7": "Starfall Pursuit (demo)",
	"12": "Harbor Run (demo)",
	"21": "Crystal Caverns (demo)"
}
