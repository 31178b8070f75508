{
	"1": "Pioneer LD-V1000",
	"2": "Pioneer PR-7820",
	"3": "Sony LDP-1450"
}
